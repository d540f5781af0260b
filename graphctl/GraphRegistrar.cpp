// Linked into a program (target tessaly_graphctl_installed), this enters the
// graph control in the class registry before main runs, as installing the
// control would: the program itself never names it.
#include "graphctl/GraphControl.h"

namespace {

const bool registered = [] {
  RegisterGraphControl();
  return true;
}();

}  // namespace
