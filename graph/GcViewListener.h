#pragma once
// What a dialog implements to follow the operator's work on the graph's
// view. The calls come on the control's window thread, one at a time, while
// the control holds no lock: a listener may call the view back (a label for
// the region it was just told of, say). A listener must not throw; what it
// throws ends at the control's edge. It must stay alive while advised:
// CGcView::Advise(nullptr) before it goes, unless the control's window has
// gone first.
namespace GC {

class CGcViewListener {
 public:
  virtual ~CGcViewListener() = default;

  // The pointer over the plot: the channel under it (not rounded) and the
  // counts of plot 1 nearest it; inside false, with zeros, once it has left.
  virtual void OnPointer(bool inside, double channel, long counts) = 0;
  // The region of interest in whole channels, first <= last; marked false,
  // with zeros, once it is cleared.
  virtual void OnRegion(bool marked, long first, long last) = 0;
  // The horizontal span shown; zoomed while the operator's span stands in
  // for the range the dialog asks for.
  virtual void OnView(double from, double to, bool zoomed) = 0;
};

}  // namespace GC
