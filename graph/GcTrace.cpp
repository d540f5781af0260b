#include "graph/GcTrace.h"

#include <atomic>
#include <new>

#include "platform/afx/Exception.h"

namespace GC {

namespace {

// 0: not made, 1: being made, 2: made. A thread that finds 1 sleeps on the
// word until the maker stores 2 (or 0 after a failed attempt, which the next
// thread then retries).
std::atomic<int> g_state{0};
// Never destroyed: holders that go during exit may still trace.
CGcDefaultTraceCategory* gc_singleton = nullptr;

}  // namespace

CGcTraceCategory::~CGcTraceCategory() = default;

CGcDefaultTraceCategory& CGcDefaultTraceCategory::Instance() {
  for (;;) {
    int state = 0;
    if (g_state.compare_exchange_strong(state, 1, std::memory_order_acquire)) {
      try {
        gc_singleton = new CGcDefaultTraceCategory;
      } catch (...) {
        g_state.store(0, std::memory_order_release);
        g_state.notify_all();
        throw;
      }
      g_state.store(2, std::memory_order_release);
      g_state.notify_all();
      return *gc_singleton;
    }
    if (state == 2) return *gc_singleton;
    g_state.wait(1, std::memory_order_acquire);
  }
}

void CGcDefaultTraceCategory::Output(const TraceRecord&, const char*, const char*) {}

void TraceDestructorFailure(const TraceRecord& record, const char* format, CException* e) {
  char message[512] = "";
  if (e != nullptr) {
    if (!e->GetErrorMessage(message, sizeof message)) message[0] = '\0';
    e->Delete();
  }
  try {
    CGcDefaultTraceCategory::Instance().Output(record, e != nullptr ? format : nullptr, e != nullptr ? message : nullptr);
  } catch (...) {
    // No memory even for the trace: the failure goes unrecorded.
  }
}

}  // namespace GC
