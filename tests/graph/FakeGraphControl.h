#pragma once
// A stand-in for the graph control that the wrapper tests can bend: its
// version text, whether it has a version interface, the count its plot
// collection reports. Its objects count their references instead of
// deleting themselves, and log what the wrappers asked of them.
#include <QFrame>
#include <atomic>
#include <string>
#include <vector>

#include "platform/ole/Dispatch.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/HostedControlObject.h"

namespace fake {

// {7E6C0D12-3B5A-4C8E-9F21-6A0B4D3C2E18}
inline constexpr CLSID CLSID_FakeGraph = {0x7E6C0D12u, 0x3B5A, 0x4C8E, {0x9F, 0x21, 0x6A, 0x0B, 0x4D, 0x3C, 0x2E, 0x18}};
constexpr UINT kFakeGraphDialog = 951;
constexpr int kGraphId = 1000;

struct Scenario {
  bool hasVersion = true;
  const char* version = "6.1";  // null: the control delivers no text
  SHORT plotCount = 1;
};

#define FAKE_PAD(n) \
  virtual HRESULT Pad##n() { return E_NOTIMPL; }

// The interfaces, slot by slot.
struct GraphSlots : IUnknown {
  FAKE_PAD(3) FAKE_PAD(4) FAKE_PAD(5) FAKE_PAD(6) FAKE_PAD(7) FAKE_PAD(8) FAKE_PAD(9) FAKE_PAD(10)
  FAKE_PAD(11) FAKE_PAD(12) FAKE_PAD(13) FAKE_PAD(14) FAKE_PAD(15) FAKE_PAD(16) FAKE_PAD(17) FAKE_PAD(18)
  FAKE_PAD(19) FAKE_PAD(20) FAKE_PAD(21) FAKE_PAD(22) FAKE_PAD(23) FAKE_PAD(24) FAKE_PAD(25) FAKE_PAD(26)
  FAKE_PAD(27) FAKE_PAD(28) FAKE_PAD(29) FAKE_PAD(30) FAKE_PAD(31) FAKE_PAD(32) FAKE_PAD(33) FAKE_PAD(34)
  FAKE_PAD(35) FAKE_PAD(36) FAKE_PAD(37) FAKE_PAD(38) FAKE_PAD(39) FAKE_PAD(40) FAKE_PAD(41) FAKE_PAD(42)
  FAKE_PAD(43) FAKE_PAD(44) FAKE_PAD(45) FAKE_PAD(46) FAKE_PAD(47)
  virtual HRESULT GetPlots(void** plots) = 0;  // 48
  virtual HRESULT GetAxes(void** axes) = 0;    // 49
 protected:
  ~GraphSlots() = default;
};
struct CollectionSlots : IUnknown {
  virtual HRESULT Count(SHORT* count) = 0;               // 3
  virtual HRESULT Item(VARIANT index, void** item) = 0;  // 4
 protected:
  ~CollectionSlots() = default;
};
struct PlotSlots : IUnknown {
  FAKE_PAD(3) FAKE_PAD(4) FAKE_PAD(5) FAKE_PAD(6) FAKE_PAD(7) FAKE_PAD(8) FAKE_PAD(9) FAKE_PAD(10)
  FAKE_PAD(11) FAKE_PAD(12) FAKE_PAD(13) FAKE_PAD(14) FAKE_PAD(15) FAKE_PAD(16) FAKE_PAD(17) FAKE_PAD(18)
  FAKE_PAD(19) FAKE_PAD(20) FAKE_PAD(21) FAKE_PAD(22) FAKE_PAD(23) FAKE_PAD(24) FAKE_PAD(25) FAKE_PAD(26)
  FAKE_PAD(27) FAKE_PAD(28) FAKE_PAD(29) FAKE_PAD(30) FAKE_PAD(31) FAKE_PAD(32) FAKE_PAD(33) FAKE_PAD(34)
  FAKE_PAD(35) FAKE_PAD(36) FAKE_PAD(37) FAKE_PAD(38) FAKE_PAD(39) FAKE_PAD(40) FAKE_PAD(41) FAKE_PAD(42)
  FAKE_PAD(43) FAKE_PAD(44) FAKE_PAD(45) FAKE_PAD(46) FAKE_PAD(47) FAKE_PAD(48) FAKE_PAD(49) FAKE_PAD(50)
  FAKE_PAD(51) FAKE_PAD(52) FAKE_PAD(53) FAKE_PAD(54)
  virtual HRESULT PlotPoints(VARIANT data, VARIANT options) = 0;  // 55
 protected:
  ~PlotSlots() = default;
};
struct AxisSlots : IUnknown {
  FAKE_PAD(3)
  virtual HRESULT SetLogScale(VARIANT_BOOL on) = 0;  // 4
  FAKE_PAD(5) FAKE_PAD(6) FAKE_PAD(7) FAKE_PAD(8) FAKE_PAD(9) FAKE_PAD(10) FAKE_PAD(11) FAKE_PAD(12)
  FAKE_PAD(13) FAKE_PAD(14) FAKE_PAD(15) FAKE_PAD(16) FAKE_PAD(17) FAKE_PAD(18) FAKE_PAD(19) FAKE_PAD(20)
  FAKE_PAD(21) FAKE_PAD(22) FAKE_PAD(23) FAKE_PAD(24) FAKE_PAD(25) FAKE_PAD(26) FAKE_PAD(27) FAKE_PAD(28)
  FAKE_PAD(29) FAKE_PAD(30)
  virtual HRESULT SetRange(VARIANT minimum, VARIANT maximum) = 0;  // 31
 protected:
  ~AxisSlots() = default;
};
struct VersionSlots : IUnknown {
  virtual HRESULT GetVersion(BSTR* text) = 0;  // 3
 protected:
  ~VersionSlots() = default;
};

// Reference counting shared by the fake objects; the count starts at 0.
template <class Slots>
class Counted : public Slots {
 public:
  explicit Counted(const IID& iid) : m_iid(iid) {}
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  std::atomic<long> refs{0};

 protected:
  ~Counted() = default;
  const IID& m_iid;
};

class Graph final : public Counted<GraphSlots> {
 public:
  Graph();
  HRESULT QueryInterface(REFIID iid, void** object) override;
  HRESULT GetPlots(void** plots) override;
  HRESULT GetAxes(void** axes) override;
};

class Plots final : public Counted<CollectionSlots> {
 public:
  Plots();
  HRESULT Count(SHORT* count) override;
  HRESULT Item(VARIANT index, void** item) override;
};

class Plot final : public Counted<PlotSlots> {
 public:
  Plot();
  HRESULT PlotPoints(VARIANT data, VARIANT options) override;
};

class Axes final : public Counted<CollectionSlots> {
 public:
  Axes();
  HRESULT Count(SHORT* count) override;
  HRESULT Item(VARIANT index, void** item) override;
};

class Axis final : public Counted<AxisSlots> {
 public:
  explicit Axis(int number);
  HRESULT SetLogScale(VARIANT_BOOL on) override;
  HRESULT SetRange(VARIANT minimum, VARIANT maximum) override;

 private:
  int m_number;
};

class Version final : public Counted<VersionSlots> {
 public:
  Version();
  HRESULT GetVersion(BSTR* text) override;
};

// The control's objects and what was asked of them.
struct Model {
  Scenario scenario;
  std::vector<std::string> log;
  std::vector<std::vector<int>> lastPoints;  // rows of the last array plotted
  Graph graph;
  Plots plots;
  Plot plot;
  Axes axes;
  Axis axis1{1};
  Axis axis2{2};
  Version version;

  // "graph 2 plots 0 ..." for every object whose count is not 0.
  std::string HeldReferences() const;
};

Model& TheModel();
// Registers the control's class and the dialog template that hosts it (once).
void RegisterFakeGraph();

}  // namespace fake
