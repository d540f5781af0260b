/*
 * Builds the harness the graph control tests share. Make registers the control, creates a
 * DrivenGraph from a stored state and keeps its control, window and internal object, and Drop
 * checks that the object's reference count is back where Make left it before giving everything
 * back. Helpers build SAFEARRAY arguments inside self-clearing variants, read the thread's error
 * description, and render the window into an image at a chosen device pixel ratio.
 */
#include "GraphFixture.h"

#include <QPainter>

#include "graphctl/GraphControl.h"
#include "platform/ole/ErrorInfo.h"

namespace graph_test {

OwnedVariant::OwnedVariant() { VariantInit(&v); }
// VariantClear frees whatever array or string the variant holds, so no test has to clear one by
// hand.
OwnedVariant::~OwnedVariant() { EXPECT_EQ(VariantClear(&v), S_OK); }

void ShapedArray(VARTYPE vt, std::vector<ULONG> counts, OwnedVariant* out) {
  std::vector<SAFEARRAYBOUND> bounds;
  // Each dimension gets its element count and a lower bound of 0.
  for (ULONG c : counts) bounds.push_back({c, 0});
  out->v.vt = static_cast<VARTYPE>(VT_ARRAY | vt);
  out->v.parray = SafeArrayCreate(vt, static_cast<UINT>(bounds.size()), bounds.data());
  ASSERT_NE(out->v.parray, nullptr);
}

void PointsArray(const std::vector<LONG>& ys, OwnedVariant* out) {
  // Row 0 holds the channel and row 1 the count. For example, ys {7, 9} puts 1 at [0][1] and 9 at
  // [1][1].
  ShapedArray(VT_I4, {2, static_cast<ULONG>(ys.size())}, out);
  for (LONG k = 0; k < static_cast<LONG>(ys.size()); ++k) {
    LONG x[2] = {0, k}, y[2] = {1, k};
    LONG channel = k, count = ys[static_cast<std::size_t>(k)];
    ASSERT_EQ(SafeArrayPutElement(out->v.parray, x, &channel), S_OK);
    ASSERT_EQ(SafeArrayPutElement(out->v.parray, y, &count), S_OK);
  }
}

std::string TakeErrorDescription() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo also clears the thread's error object, so each description can be taken only
  // once.
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string description = Utf8FromBstr(text);
  SysFreeString(text);
  info->Release();
  return description;
}

// Masks off the alpha byte and compares the RGB value exactly, so any blended edge pixel does not
// count.
bool IsCurve(QRgb pixel) { return (pixel & 0xFFFFFFu) == 0x1F5FA8u; }

bool GraphTest::Make(const char* state, QSize size) {
  RegisterGraphControl();
  m_graph = std::make_unique<DrivenGraph>();
  const bool made = m_graph->Make(state, nullptr);
  // The pointers are taken even when Make fails, so a test can see that no window was made.
  m_control = m_graph->Control();
  m_window = m_graph->Window();
  m_object = m_graph->Object();
  if (!made) return false;
  m_window->resize(size);
  // AddRef returns the new count, so minus one is the count before the call; the Release undoes
  // the extra reference.
  m_references = m_object->AddRef() - 1;
  m_object->Release();
  return true;
}

void GraphTest::TearDown() { Drop(); }

void GraphTest::Drop() {
  if (m_object) {
    // Every call of the test has given back what it took.
    EXPECT_EQ(m_object->AddRef(), m_references + 1);
    EXPECT_EQ(m_object->Release(), m_references);
  }
  // Destroys the graph first; the cached pointers belonged to it and are cleared with it.
  m_graph.reset();
  m_control = nullptr;
  m_object = nullptr;
  m_window = nullptr;
}

IGraphPlot* GraphTest::Plot(LONG index) {
  IGraphPlot* plot = nullptr;
  EXPECT_EQ(m_graph->Plot(index, &plot), S_OK);
  return plot;
}

IGraphAxis* GraphTest::Axis(LONG index) {
  IGraphAxis* axis = nullptr;
  EXPECT_EQ(m_graph->Axis(index, &axis), S_OK);
  return axis;
}

void GraphTest::Show(const std::vector<LONG>& ys, double from, double to) { EXPECT_EQ(m_graph->Refresh(ys, from, to), S_OK); }

void GraphTest::SetLog(bool on) { EXPECT_EQ(m_graph->SetLogScale(on), S_OK); }

GraphTestView GraphTest::View() const {
  GraphTestView view;
  EXPECT_TRUE(ReadGraphTestView(m_window, &view));
  return view;
}

QImage GraphTest::Render(double ratio) const {
  // The image is sized in device pixels. setDevicePixelRatio lets render draw in logical
  // coordinates, and the black fill makes unpainted pixels predictable.
  QImage image(m_window->size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::black);
  m_window->render(&image);
  return image;
}

}  // namespace graph_test
