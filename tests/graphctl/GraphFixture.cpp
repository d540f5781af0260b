#include "GraphFixture.h"

#include <QPainter>

#include "graphctl/GraphControl.h"
#include "platform/ole/ClassRegistry.h"
#include "platform/ole/Dispatch.h"
#include "platform/ole/ErrorInfo.h"

namespace graph_test {

VARIANT I4(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

VARIANT R8(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

VARIANT Omitted() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

OwnedVariant::OwnedVariant() { VariantInit(&v); }
OwnedVariant::~OwnedVariant() { EXPECT_EQ(VariantClear(&v), S_OK); }

void ShapedArray(VARTYPE vt, std::vector<ULONG> counts, OwnedVariant* out) {
  std::vector<SAFEARRAYBOUND> bounds;
  for (ULONG c : counts) bounds.push_back({c, 0});
  out->v.vt = static_cast<VARTYPE>(VT_ARRAY | vt);
  out->v.parray = SafeArrayCreate(vt, static_cast<UINT>(bounds.size()), bounds.data());
  ASSERT_NE(out->v.parray, nullptr);
}

void PointsArray(const std::vector<LONG>& ys, OwnedVariant* out) {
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
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string description = Utf8FromBstr(text);
  SysFreeString(text);
  info->Release();
  return description;
}

bool IsCurve(QRgb pixel) { return (pixel & 0xFFFFFFu) == 0x1F5FA8u; }

bool GraphTest::Make(const char* state, QSize size) {
  RegisterGraphControl();
  EXPECT_EQ(CoCreateInstance(CLSID_GraphControl, nullptr, CLSCTX_INPROC_SERVER, IID_IHostedControl,
                             reinterpret_cast<void**>(&m_control)),
            S_OK);
  m_window = m_control->CreateControlWindow(nullptr, state);
  if (!m_window) return false;
  m_window->resize(size);

  // The internal object, as a dialog asks for it: automation call 2000.
  IDispatch* dispatch = nullptr;
  EXPECT_EQ(m_control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  DISPPARAMS none;
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(dispatch->Invoke(DISPID_GRAPH_INTERNAL_OBJECT, IID_IUnknown, 0, DISPATCH_METHOD, &none, &result, nullptr,
                             nullptr),
            S_OK);
  dispatch->Release();
  EXPECT_EQ(result.vt, VT_UNKNOWN);
  m_object = result.punkVal;
  m_references = m_object->AddRef() - 1;
  m_object->Release();
  return m_object != nullptr;
}

void GraphTest::TearDown() { Drop(); }

void GraphTest::Drop() {
  if (m_object) {
    // Every call of the test has given back what it took.
    EXPECT_EQ(m_object->AddRef(), m_references + 1);
    EXPECT_EQ(m_object->Release(), m_references);
    m_object->Release();
    m_object = nullptr;
  }
  delete m_window;
  m_window = nullptr;
  if (m_control) m_control->Release();
  m_control = nullptr;
}

IGraphPlot* GraphTest::Plot(LONG index) {
  auto* graph = Get<IGraph>(IID_IGraph);
  IGraphPlots* plots = nullptr;
  EXPECT_EQ(graph->GetPlots(reinterpret_cast<void**>(&plots)), S_OK);
  IGraphPlot* plot = nullptr;
  EXPECT_EQ(plots->Item(I4(index), reinterpret_cast<void**>(&plot)), S_OK);
  plots->Release();
  graph->Release();
  return plot;
}

IGraphAxis* GraphTest::Axis(LONG index) {
  auto* graph = Get<IGraph>(IID_IGraph);
  IGraphAxes* axes = nullptr;
  EXPECT_EQ(graph->GetAxes(reinterpret_cast<void**>(&axes)), S_OK);
  IGraphAxis* axis = nullptr;
  EXPECT_EQ(axes->Item(I4(index), reinterpret_cast<void**>(&axis)), S_OK);
  axes->Release();
  graph->Release();
  return axis;
}

void GraphTest::Show(const std::vector<LONG>& ys, double from, double to) {
  OwnedVariant data;
  PointsArray(ys, &data);
  IGraphPlot* plot = Plot(1);
  EXPECT_EQ(plot->PlotPoints(data.v, Omitted()), S_OK);
  plot->Release();
  IGraphAxis* axis = Axis(1);
  EXPECT_EQ(axis->SetRange(R8(from), R8(to)), S_OK);
  axis->Release();
}

void GraphTest::SetLog(bool on) {
  IGraphAxis* axis = Axis(2);
  EXPECT_EQ(axis->SetLogScale(on ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
  axis->Release();
}

GraphTestView GraphTest::View() const {
  GraphTestView view;
  EXPECT_TRUE(ReadGraphTestView(m_window, &view));
  return view;
}

QImage GraphTest::Render(double ratio) const {
  QImage image(m_window->size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::black);
  m_window->render(&image);
  return image;
}

}  // namespace graph_test
