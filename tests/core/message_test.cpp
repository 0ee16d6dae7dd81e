#include "core/message.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <set>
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
  const std::bad_alloc other;
  const message wrapped = message_of(other);
  EXPECT_EQ(wrapped.id, message_id::verbatim);
  EXPECT_EQ(wrapped.text, other.what());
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
}

}  // namespace
}  // namespace lemtaro
