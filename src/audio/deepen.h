// The engine's header moved to audio/enhance/deepen.h; this one stays until
// every file includes that instead.
#pragma once

#include "audio/enhance/deepen.h"
