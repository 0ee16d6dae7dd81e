// The Setup entries "音訊裝置" and "麥克風測試": which microphone and which
// loudspeaker or headphones the takes use (remembered across runs), and a
// short test of the microphone before a session.
#pragma once

namespace lemtaro {

struct run;
struct main_window;

/// Where the choice is remembered (QSettings, this organisation and program).
inline constexpr const char* SETTINGS_ORGANISATION = "lemtaro";
inline constexpr const char* SETTINGS_PROGRAM = "lemtaro";
inline constexpr const char* INPUT_DEVICE_KEY = "audio/input_device";
inline constexpr const char* OUTPUT_DEVICE_KEY = "audio/output_device";

/// Length of the microphone test's capture, in seconds.
inline constexpr int MICROPHONE_TEST_SECONDS = 3;

/// Sets r.settings.input_device and output_device to the devices
/// remembered from an earlier run. A remembered device that is not connected
/// now leaves the default in its place and says so in the status line (and
/// on standard error); it stays remembered for a later run.
void restore_audio_devices(run& r, main_window& ui);

/// Opens the modal dialog "音訊裝置": one choice of input and one of output
/// device, "系統預設" or a device the audio system lists now. Confirming sets
/// the run's devices, remembers them and names them in the status line.
void ask_audio_devices(run& r, main_window& ui);

/// Captures MICROPHONE_TEST_SECONDS seconds from the chosen input device at
/// the set rate and sample type with the live level shown, plays them back
/// on the chosen output device and gives the peak level and a verdict in the
/// status line. Saves nothing; failures propagate to the handler wrapper.
void test_microphone(run& r, main_window& ui);

}  // namespace lemtaro
