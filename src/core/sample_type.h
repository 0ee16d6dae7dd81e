// The sample types a take can be captured and saved in.
#pragma once

#include <string>

namespace lemtaro {

/// 16-bit signed integer samples or 32-bit IEEE float samples.
enum class sample_type { int16, float32 };

/// "int16" or "float32" exactly; any other text throws failure "sample type
/// "<text>" is neither int16 nor float32".
sample_type parse_sample_type(const std::string& name);

/// The name parse_sample_type() reads back: "int16" or "float32".
const char* sample_type_name(sample_type type);

}  // namespace lemtaro
