// The takes a command line names: files as named, folders searched below,
// band files passed over, and what cannot be read said so.
#include "audio/take_inputs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace lemtaro {
namespace {

namespace fs = std::filesystem;
using testing::temp_dir;
using testing::write_file;

/// Each input as one line: the path, or "skipped PATH: why", or the message
/// of what could not be read.
std::vector<std::string> lines_of(const std::vector<take_input>& inputs) {
  std::vector<std::string> lines;
  for (const take_input& input : inputs) {
    if (input.skipped)
      lines.push_back("skipped " + input.take + ": " + *input.skipped);
    else if (input.unreadable)
      lines.push_back(*input.unreadable);
    else
      lines.push_back(input.take);
  }
  return lines;
}

class TakeInputs : public ::testing::Test {
 protected:
  void SetUp() override { fs::current_path(dir.path); }
  void TearDown() override { fs::current_path(previous); }
  fs::path previous = fs::current_path();
  temp_dir dir;
};

TEST_F(TakeInputs, FilesAsNamedAndFoldersSearchedBelowInPathOrder) {
  for (const char* take : {"study/S02_L_1.wav", "study/b/S01_R_2.wav", "study/a/deeper/S01_L_1.wav",
                           "study/a/S01_L_2_band.wav", "study/a/notes.txt", "study/a/S01_L_3.WAV",
                           "study/.S01_L_4.wav.Ab12Cd", "loose/S03_L_1_band.wav"})
    write_file(take, "x");
  fs::create_directories("empty");
  EXPECT_EQ(lines_of(collect_inputs({"loose/S03_L_1_band.wav", "study/", "gone.wav", "empty"})),
            (std::vector<std::string>{"skipped loose/S03_L_1_band.wav: a band file, not a take",
                                      "study/S02_L_1.wav", "study/a/deeper/S01_L_1.wav",
                                      "study/b/S01_R_2.wav", "gone.wav"}));
}

TEST_F(TakeInputs, LinksAreFollowedEachFolderOnceAndALinkToNothingIsReported) {
  write_file("study/inner/S01_L_1.wav", "x");
  fs::create_directory_symlink("..", "study/inner/up");  // a loop
  fs::create_directory_symlink("inner", "study/again");
  fs::create_symlink("nowhere.wav", "study/S01_L_2.wav");
  fs::create_symlink("nowhere", "study/not-a-take");
  EXPECT_EQ(
      lines_of(collect_inputs({"study"})),
      (std::vector<std::string>{"cannot read \"study/S01_L_2.wav\": No such file or directory",
                                "study/again/S01_L_1.wav"}));
}

TEST_F(TakeInputs, AFolderThatCannotBeReadIsReportedInItsPlace) {
  write_file("study/a/S01_L_1.wav", "x");
  write_file("study/locked/S01_L_2.wav", "x");
  write_file("study/z/S01_L_3.wav", "x");
  fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const char* folder : {"study", "study/a", "study/z"})
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions("study/locked", fs::perms::owner_write | fs::perms::owner_exec);
  // File modes do not stop root: the search runs in a child process that has
  // become the unprivileged user "nobody".
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string text;
    for (const std::string& line : lines_of(collect_inputs({"study"}))) text += line + "\n";
    const bool written = write(answer[1], text.data(), text.size()) == ssize_t(text.size());
    _exit(written ? 0 : 4);
  }
  close(answer[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(answer[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(answer[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "3: cannot drop root; 4: cannot answer";
  EXPECT_EQ(text,
            "study/a/S01_L_1.wav\n"
            "cannot read the folder \"study/locked\": Permission denied\n"
            "study/z/S01_L_3.wav\n");
}

}  // namespace
}  // namespace lemtaro
