// The control's object model as callers meet it: by class id, by dispatch id
// 2000, and by method number on each interface.
#include <QAccessible>
#include <thread>
#include <tuple>

#include "GraphFixture.h"
#include "graphctl/GraphControl.h"
#include "platform/ole/Dispatch.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Window.h"

namespace graph_test {
namespace {

// Calls method `slot` of an interface by its place in the function table, as
// a caller that knows only the method numbers does.
template <class... Args>
HRESULT CallSlot(void* object, int slot, Args... args) {
  using Method = HRESULT (*)(void*, Args...);
  // Reads the object's first pointer as its function table and calls entry slot with the object as
  // the first argument, the COM calling layout. Slot 3 is the first method after IUnknown's
  // QueryInterface, AddRef and Release.
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<Method>(table[slot])(object, args...);
}

using GraphObject = GraphTest;

// Checks the new control against both views of it: the collections counted through the interfaces
// and the state read from the window.
TEST_F(GraphObject, StartsWithOnePlotAndTheTwoAxesInOrder) {
  ASSERT_TRUE(Make());
  auto* graph = Get<IGraph>(IID_IGraph);
  IGraphPlots* plots = nullptr;
  IGraphAxes* axes = nullptr;
  // The collections come back through void**, so they are cast back to their interface types here.
  ASSERT_EQ(graph->GetPlots(reinterpret_cast<void**>(&plots)), S_OK);
  ASSERT_EQ(graph->GetAxes(reinterpret_cast<void**>(&axes)), S_OK);
  SHORT count = -1;
  EXPECT_EQ(plots->Count(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(axes->Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  plots->Release();
  axes->Release();
  graph->Release();

  const GraphTestView view = View();
  ASSERT_EQ(view.state.plots.size(), 1u);
  EXPECT_EQ(view.state.plots[0].name, "Plot-1");
  EXPECT_TRUE(view.state.plots[0].points.empty());
  ASSERT_EQ(view.state.axes.size(), 2u);
  EXPECT_EQ(view.state.axes[0].name, "XAxis");
  EXPECT_TRUE(view.state.axes[0].horizontal);
  EXPECT_EQ(view.state.axes[1].name, "YAxis-1");
  EXPECT_FALSE(view.state.axes[1].horizontal);
  EXPECT_FALSE(view.state.axes[1].log);
  EXPECT_FALSE(view.yLog);
  // Tahoma where it is installed, else its stand-in.
  EXPECT_TRUE(view.fontFamily == "Tahoma" || view.fontFamily == "DejaVu Sans") << view.fontFamily.toStdString();
  // 8.25 points is checked exactly.
  EXPECT_DOUBLE_EQ(view.fontPoints, 8.25);
  EXPECT_EQ(m_window->accessibleName(), "Spectrum graph");
  EXPECT_EQ(m_window->accessibleDescription(), "Counts against channel");
}

// A state that names a plot and axis but is still refused makes Make return false.
TEST_F(GraphObject, AStateThatCannotBeReadGivesNoWindow) {
  EXPECT_FALSE(Make("plot Plot-1\naxis XAxis horizontal\n"));
  // Make copied the window pointer even on failure, and it is null.
  EXPECT_EQ(m_window, nullptr);
}

TEST_F(GraphObject, BlankStateStartsLikeTheMainDialog) {
  // A null, an empty and a whitespace-only state all give the default two axes.
  for (const char* state : {static_cast<const char*>(nullptr), "", " \n"}) {
    ASSERT_TRUE(Make(state));
    const GraphTestView view = View();
    ASSERT_EQ(view.state.axes.size(), 2u);
    EXPECT_EQ(view.state.axes[1].name, "YAxis-1");
    // Drop between passes checks the count and frees the control before the next Make.
    Drop();
  }
}

// The control in a dialog, made from the template's class id and state.
class GraphDialog : public CDialog {
 public:
  // Only passes the template id on to CDialog.
  explicit GraphDialog(UINT id) : CDialog(id) {}
};

// Registers two templates with the same control item 1000, made by class id. They differ only in
// the stored state, the second naming an axis orientation the control refuses.
TEST(GraphInDialog, TheTemplateStateConfiguresTheControlAndABrokenOneFailsTheDialog) {
  RegisterGraphControl();
  static const DialogTemplate good = {
      "Graph", 300, 150, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION, 0,
      {{1000, DialogItemKind::Control, "{1172D86F-D82A-4254-A3B4-C2586196DC2D}", 5, 5, 290, 140, 0,
        kDefaultGraphState}}};
  static const DialogTemplate broken = {
      "Graph", 300, 150, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION, 0,
      {{1000, DialogItemKind::Control, "{1172D86F-D82A-4254-A3B4-C2586196DC2D}", 5, 5, 290, 140, 0,
        "plot Plot-1\naxis XAxis diagonal\n"}}};
  // Create looks the templates up by these ids.
  RegisterDialogTemplate(951, &good);
  RegisterDialogTemplate(952, &broken);

  GraphDialog dialog(951);
  ASSERT_TRUE(dialog.Create(951));
  // Maps the item's window handle to its Qt widget so the view can be read from it.
  QWidget* window = WidgetOfWindow(GetDlgItem(dialog.m_hWnd, 1000));
  GraphTestView view;
  ASSERT_TRUE(ReadGraphTestView(window, &view));
  EXPECT_EQ(view.state.plots.at(0).name, "Plot-1");
  // The dialog's window layer reaches the internal object by dispatch id.
  IUnknown* object = nullptr;
  // The internal object comes back as VT_UNKNOWN into object, holding a reference released below.
  dialog.GetDlgItem(1000)->InvokeHelper(DISPID_GRAPH_INTERNAL_OBJECT, DISPATCH_METHOD, VT_UNKNOWN, &object, nullptr);
  ASSERT_NE(object, nullptr);
  IGraphVersion* version = nullptr;
  // Reaches IGraphVersion through the object, proving it is the real internal object.
  EXPECT_EQ(object->QueryInterface(IID_IGraphVersion, reinterpret_cast<void**>(&version)), S_OK);
  version->Release();
  object->Release();
  // Destroys the dialog before the failing one is tried.
  dialog.DestroyWindow();

  GraphDialog failing(952);
  // A refused item state makes the whole dialog's Create fail.
  EXPECT_FALSE(failing.Create(952));
}

// Checks the COM identity rules across all seven interfaces: each one reaches every other, and
// IUnknown is always the same pointer.
TEST_F(GraphObject, EveryInterfaceIsFoundFromEveryPartOfOneObject) {
  ASSERT_TRUE(Make());
  const IID* iids[] = {&IID_IGraph,    &IID_IGraphPlots,   &IID_IGraphPlot, &IID_IGraphAxes,
                       &IID_IGraphAxis, &IID_IGraphVersion, &IID_IGraphView};
  IUnknown* identity = nullptr;
  // The internal object is itself its IUnknown identity.
  ASSERT_EQ(m_object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, m_object);
  for (const IID* from : iids) {
    IUnknown* part = nullptr;
    ASSERT_EQ(m_object->QueryInterface(*from, reinterpret_cast<void**>(&part)), S_OK);
    for (const IID* to : iids) {
      IUnknown* other = nullptr;
      EXPECT_EQ(part->QueryInterface(*to, reinterpret_cast<void**>(&other)), S_OK);
      // other stays null on failure, so only successes are released.
      if (other) other->Release();
    }
    IUnknown* same = nullptr;
    EXPECT_EQ(part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(same, identity);
    same->Release();
    part->Release();
  }
  // A non-null sentinel proves a failed QueryInterface writes null into its out pointer.
  IUnknown* none = reinterpret_cast<IUnknown*>(1);
  // IDispatch is answered by the control (see DispatchAnswersOnlyTheInternalObject), not by the
  // internal object.
  EXPECT_EQ(m_object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // A plot hands out itself, the graph the first plot.
  IGraphPlot* first = Plot(1);
  IUnknown* fromGraph = nullptr;
  m_object->QueryInterface(IID_IGraphPlot, reinterpret_cast<void**>(&fromGraph));
  // Asking the object for IGraphPlot returns the same pointer as plot 1.
  EXPECT_EQ(fromGraph, first);
  fromGraph->Release();
  first->Release();
  identity->Release();
}

// Every call goes through the function table by number. Slots 48 and 49 of IGraph give the
// collections, 3 and 4 of each collection count and pick items, 55 of a plot takes points, 31 of
// an axis sets the range, and 4 of an axis sets the log scale.
TEST_F(GraphObject, MethodsAnswerAtTheirNumbers) {
  ASSERT_TRUE(Make());
  auto* graph = Get<IGraph>(IID_IGraph);
  void* plots = nullptr;
  void* axes = nullptr;
  EXPECT_EQ(CallSlot(graph, 48, &plots), S_OK);
  EXPECT_EQ(CallSlot(graph, 49, &axes), S_OK);
  SHORT count = 0;
  EXPECT_EQ(CallSlot(plots, 3, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CallSlot(axes, 3, &count), S_OK);
  EXPECT_EQ(count, 2);
  void* plot = nullptr;
  void* xAxis = nullptr;
  void* yAxis = nullptr;
  // The index is passed by value as a VARIANT, 1-based.
  EXPECT_EQ(CallSlot(plots, 4, VariantI4(1), &plot), S_OK);
  EXPECT_EQ(CallSlot(axes, 4, VariantI4(1), &xAxis), S_OK);
  EXPECT_EQ(CallSlot(axes, 4, VariantI4(2), &yAxis), S_OK);

  OwnedVariant data;
  PointsArray({0, 7, 0, 42}, &data);
  // Four points, channels 0 to 3, with the options argument omitted.
  EXPECT_EQ(CallSlot(plot, 55, data.v, VariantOmitted()), S_OK);
  // Range given upside down; the stored state keeps it so, while the drawing tests show the view
  // normalised.
  EXPECT_EQ(CallSlot(xAxis, 31, VariantR8(8187), VariantR8(5)), S_OK);
  EXPECT_EQ(CallSlot(yAxis, 4, VARIANT_TRUE), S_OK);
  GraphTestView view = View();
  ASSERT_EQ(view.state.plots[0].points.size(), 4u);
  EXPECT_EQ(view.state.plots[0].points[3].x, 3);
  EXPECT_EQ(view.state.plots[0].points[3].y, 42);
  EXPECT_EQ(view.state.plots[0].points[1].y, 7);
  EXPECT_TRUE(view.state.axes[0].ranged);
  EXPECT_EQ(view.state.axes[0].minimum, 8187);  // kept as given
  EXPECT_EQ(view.state.axes[0].maximum, 5);
  EXPECT_TRUE(view.state.axes[1].log);
  EXPECT_FALSE(view.state.axes[0].log);
  EXPECT_EQ(CallSlot(yAxis, 4, static_cast<VARIANT_BOOL>(0)), S_OK);
  EXPECT_FALSE(View().state.axes[1].log);
  // Any nonzero VARIANT_BOOL counts as true, not just VARIANT_TRUE.
  EXPECT_EQ(CallSlot(yAxis, 4, static_cast<VARIANT_BOOL>(1)), S_OK);  // any nonzero is on
  EXPECT_TRUE(View().state.axes[1].log);

  auto* version = Get<IGraphVersion>(IID_IGraphVersion);
  BSTR text = nullptr;
  EXPECT_EQ(CallSlot(version, 3, &text), S_OK);
  EXPECT_EQ(Utf8FromBstr(text), "6.1");
  SysFreeString(text);

  auto* operatorView = Get<IGraphView>(IID_IGraphView);
  // Slot 5 takes 40 and 30, and slot 7 later reports the marked region as 30..40.
  EXPECT_EQ(CallSlot(operatorView, 5, LONG{40}, LONG{30}), S_OK);
  // Slot 9 asks for a span of one channel, which slot 11 reports widened to 8.
  EXPECT_EQ(CallSlot(operatorView, 9, 1.0, 2.0), S_OK);
  VARIANT_BOOL marked = 0, zoomed = 0;
  LONG first = 0, last = 0;
  double from = 0, to = 0;
  EXPECT_EQ(CallSlot(operatorView, 7, &marked, &first, &last), S_OK);
  EXPECT_EQ(CallSlot(operatorView, 11, &from, &to, &zoomed), S_OK);
  EXPECT_EQ(std::tuple(marked, first, last), std::tuple(VARIANT_TRUE, 30, 40));
  EXPECT_EQ(zoomed, VARIANT_TRUE);
  EXPECT_EQ(to - from, 8);  // the narrowest zoom
  // Slots 10 and 6 together bring the view back to no zoom and no region, as the next two reads
  // show.
  EXPECT_EQ(CallSlot(operatorView, 10), S_OK);
  EXPECT_EQ(CallSlot(operatorView, 6), S_OK);
  EXPECT_EQ(CallSlot(operatorView, 7, &marked, &first, &last), S_OK);
  EXPECT_EQ(CallSlot(operatorView, 11, &from, &to, &zoomed), S_OK);
  EXPECT_EQ(std::tuple(marked, first, last, zoomed), std::tuple(VARIANT_FALSE, 0, 0, VARIANT_FALSE));
  operatorView->Release();

  // Slots before the served ones answer, and answer nothing.
  for (auto [object, slot] : {std::pair<void*, int>{graph, 3}, {graph, 47}, {plot, 3}, {plot, 54}, {xAxis, 3},
                              {xAxis, 5}, {xAxis, 30}}) {
    EXPECT_EQ(CallSlot(object, slot), E_NOTIMPL) << slot;
    EXPECT_EQ(TakeErrorDescription(),
              "The graph control does not serve method " + std::to_string(slot) + " of this interface.");
  }

  // Releases every pointer taken through slots or Get, so Drop's count check holds.
  for (void* p : {plots, axes, plot, xAxis, yAxis, static_cast<void*>(version), static_cast<void*>(graph)})
    static_cast<IUnknown*>(p)->Release();
}

// Item accepts any VARIANT that converts to a number, such as VT_I2, VT_R8 or a numeric string. It
// is 1-based, so 0, 3 and -1 are out of range for two axes.
TEST_F(GraphObject, ItemTakesAnythingThatTurnsIntoAnIndex) {
  ASSERT_TRUE(Make());
  IGraphAxis* xAxis = Axis(1);
  IGraphAxis* yAxis = Axis(2);
  auto* graph = Get<IGraph>(IID_IGraph);
  IGraphAxes* axes = nullptr;
  graph->GetAxes(reinterpret_cast<void**>(&axes));
  graph->Release();
  OwnedVariant two, name, two16, twoReal;
  two.v.vt = VT_BSTR;
  // Surrounding spaces are ignored; " 2 " reads as 2.
  two.v.bstrVal = BstrFromUtf8(" 2 ");
  name.v.vt = VT_BSTR;
  // An axis name is not accepted as an index.
  name.v.bstrVal = BstrFromUtf8("YAxis-1");
  two16.v.vt = VT_I2;
  two16.v.iVal = 2;
  twoReal.v.vt = VT_R8;
  twoReal.v.dblVal = 2.0;
  const struct {
    VARIANT index;
    HRESULT hr;
    IGraphAxis* axis;
    const char* description;
  } cases[] = {
      {VariantI4(1), S_OK, xAxis, ""},
      {two16.v, S_OK, yAxis, ""},
      {twoReal.v, S_OK, yAxis, ""},
      {two.v, S_OK, yAxis, ""},
      {VariantI4(0), DISP_E_BADINDEX, nullptr, "There is no axis 0; the graph has 2."},
      {VariantI4(3), DISP_E_BADINDEX, nullptr, "There is no axis 3; the graph has 2."},
      {VariantI4(-1), DISP_E_BADINDEX, nullptr, "There is no axis -1; the graph has 2."},
      {VARIANT{}, DISP_E_BADINDEX, nullptr, "There is no axis 0; the graph has 2."},
      {name.v, DISP_E_TYPEMISMATCH, nullptr, "The axis index is not a number."},
  };
  for (const auto& c : cases) {
    // A non-null sentinel, so a failing Item must write null.
    IGraphAxis* axis = reinterpret_cast<IGraphAxis*>(1);
    EXPECT_EQ(axes->Item(c.index, reinterpret_cast<void**>(&axis)), c.hr) << c.description;
    EXPECT_EQ(axis, c.axis) << c.description;
    if (axis) axis->Release();
    // Only failures leave a description to compare.
    if (FAILED(c.hr)) {
      EXPECT_EQ(TakeErrorDescription(), c.description);
    }
  }
  axes->Release();
  xAxis->Release();
  yAxis->Release();
}

// Every refused call returns a reason through the thread's error info and leaves the plot and axis
// as the baseline Show left them.
TEST_F(GraphObject, FailingCallsSayWhyAndChangeNothing) {
  ASSERT_TRUE(Make());
  // Baseline: three points and range 0..2.
  Show({1, 2, 3}, 0, 2);
  IGraphPlot* plot = Plot(1);
  IGraphAxis* xAxis = Axis(1);
  auto* graph = Get<IGraph>(IID_IGraph);
  auto* version = Get<IGraphVersion>(IID_IGraphVersion);
  OwnedVariant oneDim, threeRows, reals, counts, word;
  ShapedArray(VT_I4, {6}, &oneDim);
  ShapedArray(VT_I4, {3, 2}, &threeRows);
  ShapedArray(VT_R8, {2, 2}, &reals);
  PointsArray({5, 5}, &counts);
  word.v.vt = VT_BSTR;
  word.v.bstrVal = BstrFromUtf8("wide");
  VARIANT nullArray;
  VariantInit(&nullArray);
  // An array type with no array behind it.
  nullArray.vt = VT_ARRAY | VT_I4;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::function<HRESULT()> call;
    HRESULT hr;
    const char* description;
  } cases[] = {
      {[&] { return plot->PlotPoints(VariantI4(3), VariantOmitted()); }, DISP_E_TYPEMISMATCH,
       "PlotPoints takes an array of 32-bit integers."},
      {[&] { return plot->PlotPoints(nullArray, VariantOmitted()); }, DISP_E_TYPEMISMATCH,
       "PlotPoints takes an array of 32-bit integers."},
      {[&] { return plot->PlotPoints(reals.v, VariantOmitted()); }, DISP_E_TYPEMISMATCH,
       "PlotPoints takes an array of 32-bit integers."},
      {[&] { return plot->PlotPoints(oneDim.v, VariantOmitted()); }, E_INVALIDARG,
       "PlotPoints takes an array of two dimensions, 2 x N."},
      {[&] { return plot->PlotPoints(threeRows.v, VariantOmitted()); }, E_INVALIDARG,
       "PlotPoints takes 2 rows (x and y), not 3."},
      {[&] { return plot->PlotPoints(counts.v, VariantI4(1)); }, E_INVALIDARG, "PlotPoints takes no options."},
      {[&] { return xAxis->SetRange(VariantR8(nan), VariantR8(1)); }, E_INVALIDARG, "The range minimum is not finite."},
      {[&] { return xAxis->SetRange(VariantR8(1), VariantR8(inf)); }, E_INVALIDARG, "The range maximum is not finite."},
      {[&] { return xAxis->SetRange(VariantR8(0), word.v); }, DISP_E_TYPEMISMATCH, "The range maximum is not a number."},
      {[&] { return xAxis->SetLogScale(VARIANT_TRUE); }, E_INVALIDARG,
       "The horizontal axis XAxis has no logarithmic scale."},
      {[&] { return graph->GetPlots(nullptr); }, E_POINTER, "GetPlots needs a place for the plots collection."},
      {[&] { return graph->GetAxes(nullptr); }, E_POINTER, "GetAxes needs a place for the axes collection."},
      {[&] { return version->GetVersion(nullptr); }, E_POINTER, "GetVersion needs a place for the text."},
  };
  // Each description is taken right after its own call, so no case sees another's text.
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.hr) << c.description;
    EXPECT_EQ(TakeErrorDescription(), c.description);
  }
  const GraphTestView view = View();
  // After all the refusals, the three baseline points and the range are still there.
  ASSERT_EQ(view.state.plots[0].points.size(), 3u);
  EXPECT_EQ(view.state.plots[0].points[2].y, 3);
  EXPECT_EQ(view.state.axes[0].minimum, 0);
  EXPECT_EQ(view.state.axes[0].maximum, 2);
  EXPECT_FALSE(view.state.axes[0].log);
  // An array without elements empties the plot.
  OwnedVariant empty;
  // A 2 x 0 array is valid and empties the plot.
  ShapedArray(VT_I4, {2, 0}, &empty);
  EXPECT_EQ(plot->PlotPoints(empty.v, VariantOmitted()), S_OK);
  EXPECT_TRUE(View().state.plots[0].points.empty());
  for (IUnknown* p : std::initializer_list<IUnknown*>{plot, xAxis, graph, version}) p->Release();
}

// The control's IDispatch serves only DISPID_GRAPH_INTERNAL_OBJECT, called without arguments.
TEST_F(GraphObject, DispatchAnswersOnlyTheInternalObject) {
  ASSERT_TRUE(Make());
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(m_control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  DISPPARAMS none;
  VARIANT result;
  VariantInit(&result);
  // An unknown dispatch id gives DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(dispatch->Invoke(1, IID_IUnknown, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  VARIANT argument = VariantI4(1);
  // One argument where none is taken gives a type mismatch and leaves the result VT_EMPTY.
  DISPPARAMS one{&argument, nullptr, 1, 0};
  EXPECT_EQ(dispatch->Invoke(DISPID_GRAPH_INTERNAL_OBJECT, IID_IUnknown, 0, DISPATCH_METHOD, &one, &result, nullptr,
                             nullptr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(result.vt, VT_EMPTY);
  EXPECT_EQ(dispatch->Invoke(DISPID_GRAPH_INTERNAL_OBJECT, IID_IUnknown, 0, DISPATCH_METHOD, &none, &result, nullptr,
                             nullptr),
            S_OK);
  // The result holds the internal object; VariantClear releases that reference.
  EXPECT_EQ(result.punkVal, m_object);
  VariantClear(&result);
  dispatch->Release();
  // A second window for the same control is refused.
  EXPECT_EQ(m_control->CreateControlWindow(nullptr, kDefaultGraphState), nullptr);
}

TEST_F(GraphObject, CallsFromAnotherThreadReachTheGraph) {
  ASSERT_TRUE(Make());
  IGraphPlot* plot = Plot(1);
  IGraphAxis* axis = Axis(1);
  OwnedVariant data;
  PointsArray({4, 5, 6}, &data);
  HRESULT plotted = E_FAIL, ranged = E_FAIL;
  // PlotPoints and SetRange are called from a plain std::thread, not the window's thread.
  std::thread caller([&] {
    plotted = plot->PlotPoints(data.v, VariantOmitted());
    ranged = axis->SetRange(VariantR8(-1), VariantR8(3));
  });
  // Joins first, so both results are written before they are checked.
  caller.join();
  EXPECT_EQ(plotted, S_OK);
  EXPECT_EQ(ranged, S_OK);
  QCoreApplication::processEvents();  // the repaint it asked for on the window's thread
  const GraphTestView view = View();
  EXPECT_EQ(view.state.plots[0].points.size(), 3u);
  // The range set on the other thread is the one shown.
  EXPECT_EQ(view.xFrom, -1);
  plot->Release();
  axis->Release();
}

}  // namespace
}  // namespace graph_test
