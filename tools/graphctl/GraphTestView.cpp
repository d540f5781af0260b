/*
 * Copies a SpectrumView's state and its layout at the present size into a GraphTestView, keeping
 * labels only for ticks that have them.
 */
#include "tools/graphctl/GraphTestView.h"

#include <QFontInfo>

#include "graphctl/SpectrumView.h"

bool ReadGraphTestView(const QWidget* window, GraphTestView* view) {
  const auto* spectrum = dynamic_cast<const SpectrumView*>(window);
  if (!spectrum || !view) return false;
  // The layout is taken for the widget's present size.
  const GraphLayout l = spectrum->LayoutFor(spectrum->size());
  view->state = spectrum->State();
  view->frame = l.frame;
  view->data = l.data;
  view->xFrom = l.xFrom;
  view->xTo = l.xTo;
  view->yFrom = l.yFrom;
  view->yTo = l.yTo;
  view->yLog = l.yLog;
  view->xLabels.clear();
  view->yLabels.clear();
  view->xLabelled.clear();
  // Unlabelled ticks are skipped, so xLabelled stays index-aligned with xLabels.
  for (const AxisTick& t : l.xTicks) {
    if (t.label.isEmpty()) continue;
    view->xLabels.push_back(t.label);
    view->xLabelled.push_back(t.value);
  }
  view->xCaption = l.xCaption;
  view->region = l.region;
  view->regionLabel = l.labelBox;
  for (const AxisTick& t : l.yTicks)
    if (!t.label.isEmpty()) view->yLabels.push_back(t.label);
  // QFontInfo reports the family actually resolved, which can differ from the one requested.
  const QFontInfo font(spectrum->font());
  view->fontFamily = font.family();
  view->fontPoints = spectrum->font().pointSizeF();
  view->readout = spectrum->Readout();
  return true;
}
