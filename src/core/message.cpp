#include "core/message.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>

// Only a mark for lupdate here: the format is the text itself.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

namespace lemtaro {
namespace {

struct message_entry {
  const char* name;
  const char* format;
};

constexpr message_entry MESSAGES[] = {
    {"verbatim", "verbatim"},
#define LEMTARO_MESSAGE(id, format) {#id, format},
#include "core/message_list.h"
#undef LEMTARO_MESSAGE
};

const message_entry& entry_of(message_id id) {
  const auto index = static_cast<std::size_t>(id);
  return MESSAGES[index < std::size(MESSAGES) ? index : 0];
}

}  // namespace

std::vector<message_id> all_message_ids() {
  std::vector<message_id> ids;
  for (std::size_t i = 1; i < std::size(MESSAGES); ++i) ids.push_back(static_cast<message_id>(i));
  return ids;
}

const char* english_format(message_id id) { return entry_of(id).format; }

const char* message_name(message_id id) { return entry_of(id).name; }

std::string fill_format(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(format[i + 1] - '0');
      if (n <= args.size()) {
        out += args[n - 1];
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::string english(const message& m) {
  if (m.id == message_id::verbatim) return m.text;
  std::vector<std::string> args;
  args.reserve(m.args.size());
  for (const message& arg : m.args) args.push_back(english(arg));
  return fill_format(english_format(m.id), args);
}

message message_of(const std::exception& e) {
  if (const auto* known = dynamic_cast<const failure*>(&e)) return known->said();
  if (const auto* known = dynamic_cast<const argument_failure*>(&e)) return known->said();
  // The standard library's own words for it, which the window translates.
  if (dynamic_cast<const std::bad_alloc*>(&e)) return message_id::out_of_memory;
  return message(e.what());
}

message with_reason(message failing, message reason) {
  if (failing.id == message_id::verbatim)
    return message(message_id::failed_because, {std::move(failing), std::move(reason)});
  failing.args.push_back(std::move(reason));
  return failing;
}

message system_reason(int error) {
  switch (error) {
    case ENOENT:
      return message_id::reason_no_such_file;
    case EACCES:
      return message_id::reason_permission_denied;
    case EPERM:
      return message_id::reason_not_permitted;
    case ENOSPC:
      return message_id::reason_no_room;
    case EDQUOT:
      return message_id::reason_quota;
    case EROFS:
      return message_id::reason_read_only;
    case ENOTDIR:
      return message_id::reason_not_a_folder;
    case EISDIR:
      return message_id::reason_is_a_folder;
    case EEXIST:
      return message_id::reason_exists;
    case EIO:
      return message_id::reason_input_output;
    case ENAMETOOLONG:
      return message_id::reason_name_too_long;
    case ELOOP:
      return message_id::reason_link_loop;
    case EBUSY:
      return message_id::reason_busy;
    case ENOMEM:
      return message_id::reason_no_memory;
    case EMFILE:
    case ENFILE:
      return message_id::reason_too_many_open;
    case ENOTEMPTY:
      return message_id::reason_folder_not_empty;
    case EXDEV:
      return message_id::reason_cross_device;
    case ESTALE:
      return message_id::reason_stale_handle;
    case ETIMEDOUT:
      return message_id::reason_timed_out;
    default:
      return message(std::strerror(error));
  }
}

message system_reason(const std::error_code& error) {
  if (error.category() == std::generic_category() || error.category() == std::system_category())
    return system_reason(error.value());
  return message(error.message());
}

void fail_on_file(message_id id, const std::string& path, int error) {
  throw failure(id, {path, system_reason(error)});
}

}  // namespace lemtaro
