#pragma once
// A look into a graph window for tests: what the object model was asked to
// show, and where the window puts it at its present size.
#include <string>
#include <vector>

#include <QRectF>
#include <QString>

#include "graphctl/GraphModel.h"

class QWidget;

struct GraphTestView {
  GraphState state;    // plots with their last points, axes with ranges and scales
  QRectF frame;        // the plot's frame in the window
  QRectF data;         // where the shown spans map to
  double xFrom = 0, xTo = 0, yFrom = 0, yTo = 0;  // shown spans (logarithms on a log axis)
  bool yLog = false;
  std::vector<QString> xLabels, yLabels;
  std::vector<double> xLabelled;  // the channel of each of xLabels, energies or not
  QString xCaption;    // what the horizontal labels count, with a calibration
  QRectF region;       // the region's band in the window; empty when out of view
  QRectF regionLabel;  // the box of the region's label; empty when hidden
  QString fontFamily;  // the family the window's text is drawn in
  double fontPoints = 0;
  QString readout;     // the channel and count under the pointer, or empty
};

// False when the window is not a graph's.
bool ReadGraphTestView(const QWidget* window, GraphTestView* view);
