#include "core/message.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

namespace lemtaro {
namespace {

TEST(Message, FillsEachPlaceholderOnceAndLeavesTheRest) {
  struct fill_case {
    const char* format;
    std::vector<std::string> args;
    const char* expected;
  };
  const fill_case cases[] = {
      {"cannot read \"%1\": %2", {"a.wav", "gone"}, "cannot read \"a.wav\": gone"},
      // An argument that holds a placeholder is not filled in again.
      {"%1 and %2", {"%2", "x"}, "%2 and x"},
      {"%2 before %1", {"one", "two"}, "two before one"},
      // A placeholder without an argument, and a lone percent sign, stay.
      {"%1 of %3", {"a"}, "a of %3"},
      {"100% sure", {}, "100% sure"},
      {"ends with %", {}, "ends with %"},
  };
  for (const fill_case& c : cases) {
    EXPECT_EQ(fill_format(c.format, c.args), c.expected) << c.format;
  }
}

TEST(Message, RendersInEnglish) {
  EXPECT_EQ(english(message("plain words")), "plain words");
  EXPECT_EQ(english(message(message_id::reason_no_room)), "No space left on device");
  const failure thrown(message_id::reason_no_such_file, {});
  EXPECT_STREQ(thrown.what(), "No such file or directory");
  EXPECT_EQ(thrown.said().id, message_id::reason_no_such_file);
}

TEST(Message, EveryIdentifierHasAFormatAndAName) {
  std::set<std::string> names;
  for (message_id id : all_message_ids()) {
    EXPECT_NE(std::string(english_format(id)), "") << message_name(id);
    EXPECT_TRUE(names.insert(message_name(id)).second) << message_name(id);
  }
  EXPECT_STREQ(message_name(message_id::reason_no_room), "reason_no_room");
}

TEST(Message, MessageOfKeepsAFailuresOwnAndWrapsOtherExceptions) {
  const failure known(message_id::reason_busy, {});
  EXPECT_EQ(message_of(known).id, message_id::reason_busy);
  // A value out of range is an invalid_argument and keeps its message too.
  const argument_failure out_of_range(message_id::deepen_refused,
                                      {message(message_id::to_not_above_from)});
  const std::invalid_argument& as_thrown = out_of_range;
  EXPECT_EQ(message_of(as_thrown), out_of_range.said());
  EXPECT_STREQ(as_thrown.what(),
               "deepen band modulation: to frequency must be above from frequency");
  // Another library's words are kept as they are, even when they read like
  // one of the program's own messages.
  const std::runtime_error other("cannot write \"a.wav\": Permission denied");
  const message wrapped = message_of(other);
  EXPECT_EQ(wrapped.id, message_id::verbatim);
  EXPECT_EQ(wrapped.text, other.what());
  // Memory running out, in the standard library's own words.
  const message no_memory = message_of(std::bad_alloc());
  EXPECT_EQ(no_memory.id, message_id::out_of_memory);
  EXPECT_EQ(english(no_memory), std::bad_alloc().what());
}

TEST(Message, AReasonFillsTheLastPlaceOrFollowsWordsOfTheirOwn) {
  const message reason = system_reason(ENOSPC);
  const message named =
      with_reason(message(message_id::cannot_write_log, {"wav/sessions/a.csv"}), reason);
  EXPECT_EQ(named, message(message_id::cannot_write_log, {"wav/sessions/a.csv", reason}));
  const message worded = with_reason(message("cannot show the picture \"a.png\""), reason);
  EXPECT_EQ(worded.id, message_id::failed_because);
  EXPECT_EQ(english(worded), "cannot show the picture \"a.png\": No space left on device");
}

TEST(Message, SystemReasonsHaveMessagesOfTheirOwnOrStrerrorsWords) {
  EXPECT_EQ(system_reason(ENOENT).id, message_id::reason_no_such_file);
  EXPECT_EQ(system_reason(EACCES).id, message_id::reason_permission_denied);
  EXPECT_EQ(system_reason(ENOSPC).id, message_id::reason_no_room);
  // Each message's English is the system's own wording.
  for (int error : {ENOENT, EACCES, EPERM, ENOSPC, EROFS, ENOTDIR, EISDIR, EEXIST, EIO, ELOOP}) {
    EXPECT_EQ(english(system_reason(error)), std::strerror(error)) << error;
  }
  const message rare = system_reason(EPROTO);
  EXPECT_EQ(rare.id, message_id::verbatim);
  EXPECT_EQ(rare.text, std::strerror(EPROTO));
  // std::filesystem reports errno values in the generic category; other
  // categories keep their own words.
  EXPECT_EQ(system_reason(std::make_error_code(std::errc::not_a_directory)).id,
            message_id::reason_not_a_folder);
  const std::error_code foreign = std::make_error_code(std::future_errc::broken_promise);
  EXPECT_EQ(system_reason(foreign), message(foreign.message()));
}

}  // namespace
}  // namespace lemtaro
