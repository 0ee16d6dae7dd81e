// A capture with the examiner watching: the input level above the record
// button and the seconds left, for a take and for the microphone test alike.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>

#include "audio/audio_device.h"

namespace lemtaro {

struct main_window;

/// Runs `request` on a worker while the window keeps painting (input is
/// dropped meanwhile): the level meter shows above `anchor` with the seconds
/// left as its caption, and the status line shows `status(seconds left)`,
/// both brought up to date every half second. `before`, if given, runs first
/// on the worker (a check of the loudspeaker, say). The request's own chunk
/// handler still gets every chunk. Returns what was captured; a failure is
/// rethrown.
sound capture_with_level(main_window& ui, QWidget* anchor, capture_request request,
                         const std::function<QString(std::size_t seconds_left)>& status,
                         const std::function<void()>& before = {});

}  // namespace lemtaro
