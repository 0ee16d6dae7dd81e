// The record buttons: capture a take, save it, play it back.
#pragma once

namespace lemtaro {

struct runstate;
struct mainwindow;

/// Handlers of the left and right record buttons. In order: the duration
/// field sets `seconds`; the sample type, length and take name are checked
/// and the take folder is created if missing, all before the microphone
/// opens; `seconds` x `fs` frames are captured while the status line counts
/// the seconds left; the path goes into `filename1` / `filename2`; the take is
/// saved (an earlier one is replaced only by a whole new file), read back as
/// `dtypeq` and played. A nearly silent or clipped take leaves a warning in
/// the status line. Failures propagate to the handler wrapper.
void recL(runstate& rs, mainwindow& mw);
void rec(runstate& rs, mainwindow& mw);

}  // namespace lemtaro
