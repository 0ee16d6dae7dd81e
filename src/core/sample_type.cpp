#include "core/sample_type.h"

#include "core/message.h"

namespace lemtaro {

sample_type parse_sample_type(const std::string& name) {
  if (name == "int16") return sample_type::int16;
  if (name == "float32") return sample_type::float32;
  throw failure(message_id::sample_type_unknown, {name});
}

const char* sample_type_name(sample_type type) {
  return type == sample_type::int16 ? "int16" : "float32";
}

}  // namespace lemtaro
