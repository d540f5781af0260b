#pragma once
// The whole kernel layer, for code that uses most of it.
#include "platform/kernel/CriticalSection.h"
#include "platform/kernel/Event.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Mutex.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Types.h"
#include "platform/kernel/Wait.h"
