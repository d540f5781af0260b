#pragma once
// The error trace of the graph component. Destructors that must not throw
// hand what went wrong to a trace category instead; the default category
// writes nothing anywhere.
#include "platform/kernel/Types.h"

class CException;

namespace GC {

// Where a trace comes from.
struct TraceRecord {
  const char* file;
  int line;
  const char* function;
  DWORD value1;
  DWORD value2;
};

class CGcTraceCategory {
 public:
  virtual ~CGcTraceCategory();
  // format is a printf text with one %s for message; message may be null.
  virtual void Output(const TraceRecord& record, const char* format, const char* message) = 0;
};

class CGcDefaultTraceCategory : public CGcTraceCategory {
 public:
  // The one instance, made on first use; safe against concurrent first use.
  static CGcDefaultTraceCategory& Instance();
  void Output(const TraceRecord& record, const char* format, const char* message) override;

 private:
  CGcDefaultTraceCategory() = default;
};

// Traces a framework exception a destructor caught (its message through
// format) and deletes it; with a null exception only the record goes out.
void TraceDestructorFailure(const TraceRecord& record, const char* format, CException* e);

}  // namespace GC
