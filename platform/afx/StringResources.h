#pragma once
// The program's string resources: texts by number, registered at start-up
// by the module that owns them.
#include "platform/kernel/Types.h"

void AfxRegisterStringResource(UINT id, const char* text);
// The text of a resource, or null.
const char* AfxFindStringResource(UINT id);
