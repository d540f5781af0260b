#pragma once
// What the graph control's tests share: a control made as a dialog makes
// one (by class id, with a stored state), its internal object, arguments
// built as the system builds them, and a look at the pixels it draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QSize>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "graphctl/GraphConfig.h"
#include "graphctl/GraphInterfaces.h"
#include "platform/ole/SafeArray.h"
#include "platform/ui/HostedControl.h"
#include "tools/graphctl/GraphDriver.h"
#include "tools/graphctl/GraphTestView.h"

namespace graph_test {

// A VARIANT the test owns, cleared when it goes.
struct OwnedVariant {
  VARIANT v;
  OwnedVariant();
  ~OwnedVariant();
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;
};

// ys[k] at channel k, as the dialog hands a block: a 2 x N VT_I4 array.
void PointsArray(const std::vector<LONG>& ys, OwnedVariant* out);
// An array of any shape and element type, zero-filled.
void ShapedArray(VARTYPE vt, std::vector<ULONG> counts, OwnedVariant* out);

// The description the last failing call left on this thread ("" for none).
std::string TakeErrorDescription();

// The curve of plot 1 is drawn in this colour, without blending.
bool IsCurve(QRgb pixel);

class GraphTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Gives back the control, its window and the object (checking the count).
  void Drop();

  // Makes the control with its window at `size`; false when it refused the state.
  bool Make(const char* state = kDefaultGraphState, QSize size = {1000, 330});

  template <class T>
  T* Get(REFIID iid) {
    void* out = nullptr;
    EXPECT_EQ(m_object->QueryInterface(iid, &out), S_OK);
    return static_cast<T*>(out);
  }
  IGraphPlot* Plot(LONG index);
  IGraphAxis* Axis(LONG index);
  // The usual refresh: plot 1 gets the block, axis 1 the range.
  void Show(const std::vector<LONG>& ys, double from, double to);
  void SetLog(bool on);

  GraphTestView View() const;
  QImage Render(double ratio = 1) const;

  std::unique_ptr<DrivenGraph> m_graph;
  IHostedControl* m_control = nullptr;  // m_graph's, while it is there
  IUnknown* m_object = nullptr;         // the internal object
  QWidget* m_window = nullptr;
  ULONG m_references = 0;  // the object's count once made
};

}  // namespace graph_test
