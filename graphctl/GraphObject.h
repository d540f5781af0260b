#pragma once
// The graph's internal object: the graph, its plots and axes collections,
// every plot and axis, and the version, all parts of one object with one
// reference count. QueryInterface on any part finds the others; asked for a
// plot or an axis, the graph hands out the first one and a plot or axis
// hands out itself. Failing calls leave error information on the calling
// thread.
#include <memory>

#include "platform/ole/Unknown.h"

class GraphModel;

// The version the object reports.
extern const char* const kGraphVersion;

// A new object over the model, with one reference for the caller.
IUnknown* CreateGraphObject(std::shared_ptr<GraphModel> model);
