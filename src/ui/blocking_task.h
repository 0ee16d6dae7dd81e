// Waiting for audio while the window stays painted.
#pragma once

#include <functional>

namespace lemtaro {

/// Runs `work` on a worker thread and returns when it has finished. Meanwhile
/// the window keeps painting but takes no input: clicks and keys are queued
/// and handled after the calling handler returns. `work` must not touch
/// widgets or the run state. A failure of `work` is rethrown here.
void run_blocking(const std::function<void()>& work);

}  // namespace lemtaro
