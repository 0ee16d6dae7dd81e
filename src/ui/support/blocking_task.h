// Waiting for audio while the window stays painted.
#pragma once

#include <functional>

namespace lemtaro {

/// Runs `work` on a worker thread and returns when it has finished. Meanwhile
/// the window keeps painting but takes no input: clicks, key presses and
/// wheel turns made meanwhile are dropped, never replayed afterwards (a
/// second click on a record button would otherwise record over the take that
/// holds the answer). `work` must not touch widgets or the run state. A
/// failure of `work` is rethrown here.
void run_blocking(const std::function<void()>& work);

}  // namespace lemtaro
