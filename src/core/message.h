// What the program tells its users, as an identifier and its arguments
// rather than as finished text. Standard error gets the English rendering;
// the window renders the same message in the examiner's language, looking
// the identifier's English format up in its translation and filling in the
// arguments, each rendered in turn. Nothing ever reads a message back from
// its text, so rewording a format can only change how it reads, never which
// message it is.
//
// A message is a value: cheap to copy, safe to hand to another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace lemtaro {

enum class message_id : std::uint16_t {
  /// A name, a number or another program's own words, shown as it is.
  verbatim,
#define LEMTARO_MESSAGE(id, format) id,
#include "core/message_list.h"
#undef LEMTARO_MESSAGE
};

/// Every identifier but `verbatim`, in the order of message_list.h.
std::vector<message_id> all_message_ids();

/// The identifier's English format, with %1, %2, ... where its arguments go
/// (its name, such as "verbatim", for `verbatim`).
const char* english_format(message_id id);

/// The identifier's name in the code ("cannot_open_list"), for tests and
/// for reports of a translation that is missing.
const char* message_name(message_id id);

struct message {
  message_id id = message_id::verbatim;
  std::string text;           // the words of a verbatim message
  std::vector<message> args;  // %1, %2, ... of the format

  message() = default;
  /// A verbatim message: a file name, a number, the system's reason.
  message(std::string words) : text(std::move(words)) {}  // NOLINT: implicit on purpose
  message(const char* words) : text(words) {}             // NOLINT: implicit on purpose
  message(message_id which, std::vector<message> arguments = {})
      : id(which), args(std::move(arguments)) {}

  bool operator==(const message&) const = default;
};

/// `m` in English: the format with each %n replaced, in one pass, by the
/// English of argument n (an argument holding "%2" stays as it is).
std::string english(const message& m);

/// Fills `format`'s %1..%9 with `args` in one pass: a placeholder without an
/// argument stays as it is. Both renderings use it.
std::string fill_format(const std::string& format, const std::vector<std::string>& args);

/// A failure that carries its message: what() is the English rendering.
class failure : public std::runtime_error {
 public:
  explicit failure(message what_happened)
      : std::runtime_error(english(what_happened)), message_(std::move(what_happened)) {}
  failure(message_id id, std::vector<message> args) : failure(message(id, std::move(args))) {}

  const message& said() const { return message_; }

 private:
  message message_;
};

/// A caller's value out of range (an enhancement setting, say): a
/// std::invalid_argument, so that a caller can tell it from a failure of the
/// machine, that carries its message as `failure` does.
class argument_failure : public std::invalid_argument {
 public:
  explicit argument_failure(message what_is_wrong)
      : std::invalid_argument(english(what_is_wrong)), message_(std::move(what_is_wrong)) {}
  argument_failure(message_id id, std::vector<message> args)
      : argument_failure(message(id, std::move(args))) {}

  const message& said() const { return message_; }

 private:
  message message_;
};

/// The message of any exception: a failure's own (an argument_failure's
/// too), `out_of_memory` for a std::bad_alloc, or the text of another as a
/// verbatim message (another library's own words).
message message_of(const std::exception& e);

/// `failing` completed by its reason, which is known only where the failure
/// happens: the reason becomes the next argument of `failing`'s format
/// (`cannot_start_audio`'s "cannot start the audio system: %1"); a verbatim
/// `failing` is followed by ": " and the reason.
message with_reason(message failing, message reason);

/// The system's reason for `error` (an errno value): a message of its own
/// for the reasons users meet (no such file, permission denied, no room, ...),
/// strerror()'s English otherwise.
message system_reason(int error);

/// The system's reason for `error` as above when it is an errno value (the
/// generic or the system category, as std::filesystem reports), its own
/// words otherwise.
message system_reason(const std::error_code& error);

/// Throws failure(id, {path, system_reason(error)}), for a message that
/// names a file and then the system's reason ("cannot write \"%1\": %2").
[[noreturn]] void fail_on_file(message_id id, const std::string& path, int error);

}  // namespace lemtaro
