#pragma once
// The configuration a graph starts with, as the dialog template stores it.
//
// The stored form is text, one item per line; blank lines and lines starting
// with '#' are skipped. Words are separated by blanks; a word with blanks (or
// an empty one) is written in double quotes, which cannot themselves occur in
// a word. The items:
//
//   caption TEXT shown|hidden           the graph's caption (at most once)
//   font FAMILY POINTS WEIGHT CHARSET   the text font (at most once)
//   plot NAME [#RRGGBB]                 one plot, in collection order
//   axis NAME horizontal|vertical [linear|log] [CAPTION]
//                                       one axis, in collection order
//   template plot|annotation NAME       what new plots or annotations copy
//
// Names of plots and of axes are unique. A graph needs one horizontal and
// at least one vertical axis; it draws against the first of each. The main
// dialog's graph, as its template stores it:
//
//   caption Graph1 hidden
//   font Tahoma 8.25 400 0
//   plot Plot-1
//   axis XAxis horizontal linear ""
//   axis YAxis-1 vertical linear ""
//   template plot [Template]
//   template annotation [Template]
#include <string>
#include <vector>

struct GraphPlotConfig {
  std::string name;
  unsigned color = 0;  // 0xRRGGBB; 0 picks the plot's colour by its place
};

struct GraphAxisConfig {
  std::string name;
  bool horizontal = false;
  bool log = false;
  std::string caption;
};

struct GraphConfig {
  std::string caption = "Graph1";
  bool captionShown = false;
  std::string fontFamily = "Tahoma";
  double fontPoints = 8.25;
  int fontWeight = 400;
  int fontCharset = 0;
  std::vector<GraphPlotConfig> plots;
  std::vector<GraphAxisConfig> axes;
  std::string plotTemplate;
  std::string annotationTemplate;
};

// The stored text of the main dialog's graph (the example above).
extern const char* const kDefaultGraphState;

// Reads a stored configuration. False, with the line and the reason in
// *error, when the text breaks any rule above; *config is then unchanged.
bool ParseGraphConfig(const char* text, GraphConfig* config, std::string* error);
