// lemtaro-enhance run as a real process, and the band file names it writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/band_file.h"
#include "audio/enhance/deepen.h"
#include "audio/take_keeping.h"
#include "audio/take_path.h"
#include "audio/wav_file.h"
#include "support/small_disk.h"
#include "support/test_support.h"

namespace lemtaro {
namespace {

namespace fs = std::filesystem;
using testing::is_locked;
using testing::process_result;
using testing::read_file;
using testing::run_process;
using testing::temp_dir;
using testing::write_file;

// --- Band file names --------------------------------------------------------

struct naming_case {
  // A path as it would stand on the command line. Nothing is opened, so the files need not exist.
  const char* take;
  const char* band;
};

// Dots in the folder part do not count: in "/tmp/a.b/c.d/S01_R_2.wav" only the dot before "wav"
// cuts the name. In ".hidden.wav" the first dot is the first character, so nothing is left of the
// name and the result is "_band.wav".
TEST(band_path, cuts_the_file_name_before_its_first_dot) {
  const naming_case cases[] = {
      {"wav/0_L_5.wav", "wav/0_L_5_band.wav"},
      {"wav/0_L_5.0.wav", "wav/0_L_5_band.wav"},  // a real item number
      {"wav/S1.5_R_7.wav", "wav/S1_band.wav"},    // a dot in the subject cuts earlier
      {"my.takes/S01_L_7.wav", "my.takes/S01_L_7_band.wav"},
      {"/tmp/a.b/c.d/S01_R_2.wav", "/tmp/a.b/c.d/S01_R_2_band.wav"},
      {"./wav/0_R_1.wav", "./wav/0_R_1_band.wav"},
      {"S01_L_7.wav", "S01_L_7_band.wav"},  // no folder
      {"wav/take", "wav/take_band.wav"},    // no dot at all
      {"wav/.hidden.wav", "wav/_band.wav"},
  };
  for (const auto& [take, band] : cases) EXPECT_EQ(band_path(take), band) << "take " << take;
}

// --- The command line -----------------------------------------------------------

/// A short speech-like take: a vowel with energy in the enhanced band.
std::vector<double> short_vowel(int rate, double seconds) {
  const double pi = std::numbers::pi;
  // The product is cut to a whole number of samples: 22050 Hz for 0.5 s gives 11025.
  std::size_t n = static_cast<std::size_t>(rate * seconds);
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    double v = 0;
    // The harmonics of 150 Hz stay strictly below half the rate, so that none folds back as an
    // alias. At 22050 Hz the limit is 11025, and the last harmonic is h = 73 at 10950 Hz.
    for (int h = 1; h * 150 < rate / 2; ++h) v += std::sin(2 * pi * 150 * h * t) / h;
    // The slow 4 Hz swing moves the level between 0.2 and 1.0. The harmonic sum stays below about
    // 1.86 in size, so after the factor 0.3 no sample passes 0.56 and the conversion to 16 bits in
    // write_take cannot overflow.
    x[i] = 0.3 * v * (0.6 + 0.4 * std::sin(2 * pi * 4 * t));
  }
  return x;
}

// Makes the folders on the way to the file, so a test can name a take in a folder that is not
// there yet. A file already at the path is not expected by the tests that call this.
void write_take(const fs::path& path, int rate, double seconds) {
  std::vector<double> x = short_vowel(rate, seconds);
  std::vector<std::int16_t> ints(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    ints[i] = static_cast<std::int16_t>(std::lround(x[i] * 32767));
  fs::create_directories(path.parent_path());
  write_wav(path.string(), sound{rate, std::move(ints)});
}

/// The band file the library makes for `take` with `settings`, as 16-bit samples.
std::vector<std::int16_t> expected_band(const fs::path& take,
                                        const deepen_settings& settings = {}) {
  // Set by read_wav_real below and then handed on, so the expected band is made at the take's own
  // rate.
  int rate = 0;
  // The take is read back from disk and not made afresh with short_vowel, because the tool also
  // starts from samples already rounded to 16 bits. The unrounded ones would give slightly
  // different results.
  std::vector<double> samples = read_wav_real(take.string(), rate);
  std::vector<std::int16_t> ints;
  for (double v : enhance_for_band_file(samples, rate, settings)) {
    // The tests compare samples for exact equality, so this scale and rounding have to agree with
    // what the tool writes: 0.5 becomes 16384. A different scale, such as the 32767 used in
    // write_take, would make the comparisons fail.
    ints.push_back(static_cast<std::int16_t>(std::lround(v * 32768)));
  }
  return ints;
}

// Hands the file's sample rate back through `rate`. std::get throws if the samples are held as
// another type than 16-bit integers, which fails the calling test.
std::vector<std::int16_t> read_band(const fs::path& path, int& rate) {
  sound s = read_wav(path.string(), sample_type::int16);
  rate = s.rate;
  return std::get<std::vector<std::int16_t>>(s.samples);
}

// Puts the tool's path before the arguments and runs it with `dir` as its working folder. The
// tests therefore pass relative paths and can compare the printed lines, which repeat those paths,
// word for word. `args` is a copy, so a caller can use its own list again.
process_result enhance(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), LEMTARO_ENHANCE_BINARY);
  return run_process(args, dir);
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own folder and
// sees no files of another.
class enhance_cli : public ::testing::Test {
 protected:
  temp_dir dir;
};

// The unreadable inputs stand between and after good ones, so a tool that stopped at the first
// failure would miss S01_R_7. The folder name has a dot as well, which must not cut the path
// there.
TEST_F(enhance_cli, writes_each_band_file_beside_its_take_and_goes_on_past_unreadable_ones) {
  write_take(dir.path / "wav.2024/S01_L_7.0.wav", 22050, 0.5);
  write_take(dir.path / "wav.2024/S01_R_7.wav", 44100, 0.4);
  write_file(dir.path / "wav.2024/broken.wav", "RIFF, but not really a WAV file");

  process_result r = enhance(dir.path, {"wav.2024/S01_L_7.0.wav", "wav.2024/missing.wav",
                                        "wav.2024/S01_R_7.wav", "wav.2024/broken.wav"});

  EXPECT_EQ(r.exit_status, 1);
  // Standard output has a line for each band file written and nothing about failures; those go to
  // standard error with the input's name.
  EXPECT_EQ(r.out,
            "wav.2024/S01_L_7.0.wav -> wav.2024/S01_L_7_band.wav\n"
            "wav.2024/S01_R_7.wav -> wav.2024/S01_R_7_band.wav\n");
  EXPECT_NE(r.err.find("wav.2024/missing.wav"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("wav.2024/broken.wav"), std::string::npos) << r.err;
  // A take that was enhanced must not be mentioned among the errors.
  EXPECT_EQ(r.err.find("S01_L_7"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path / "wav.2024/missing_band.wav"));
  EXPECT_FALSE(fs::exists(dir.path / "wav.2024/broken_band.wav"));

  // std::tuple turns the string literals into const char*, so both elements have one type whatever
  // the length of the names, as a braced list in a for loop requires.
  for (const auto& [take, band, take_rate] :
       {std::tuple{"S01_L_7.0.wav", "S01_L_7_band.wav", 22050},
        std::tuple{"S01_R_7.wav", "S01_R_7_band.wav", 44100}}) {
    int rate = 0;
    std::vector<std::int16_t> got = read_band(dir.path / "wav.2024" / band, rate);
    // The band file keeps the rate of its take; the two takes differ in rate so that a fixed one
    // would be noticed.
    EXPECT_EQ(rate, take_rate) << band;
    EXPECT_EQ(got, expected_band(dir.path / "wav.2024" / take)) << band;
  }
}

TEST_F(enhance_cli, all_readable_takes_exit_zero) {
  write_take(dir.path / "a/S02_L_1.wav", 22050, 0.3);
  process_result r = enhance(dir.path, {"a/S02_L_1.wav"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "a/S02_L_1.wav -> a/S02_L_1_band.wav\n");
  EXPECT_EQ(r.err, "");
}

// Runs the same command twice, before and after its output folder is made, and then once more
// without settings onto the same file.
TEST_F(enhance_cli, writes_to_the_file_given_with_o_and_takes_the_settings) {
  write_take(dir.path / "wav/S01_L_7.wav", 22050, 0.5);
  process_result r = enhance(
      dir.path, {"-o", "out/enhanced.wav", "--enhancement-db", "6", "--from=2000", "--to", "7000",
                 "--slow", "2", "--fast", "20", "--smoothing", "50", "wav/S01_L_7.wav"});
  // The folder of the output must exist: the tool makes no folders.
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("out/enhanced.wav"), std::string::npos) << r.err;

  fs::create_directories(dir.path / "out");
  r = enhance(dir.path,
              {"-o", "out/enhanced.wav", "--enhancement-db", "6", "--from=2000", "--to", "7000",
               "--slow", "2", "--fast", "20", "--smoothing", "50", "wav/S01_L_7.wav"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "wav/S01_L_7.wav -> out/enhanced.wav\n");
  // With -o the usual name beside the take is not written as well.
  EXPECT_FALSE(fs::exists(dir.path / "wav/S01_L_7_band.wav"));
  int rate = 0;
  std::vector<std::int16_t> got = read_band(dir.path / "out/enhanced.wav", rate);
  // The values stand in the order of the options above: 6 dB, 2000 to 7000 Hz, slow 2, fast 20,
  // smoothing 50.
  std::vector<std::int16_t> with_settings =
      expected_band(dir.path / "wav/S01_L_7.wav", {6, 2000, 7000, 2, 20, 50});
  EXPECT_EQ(got, with_settings);
  // Shows that these settings do change the result for this take. Otherwise the equality above
  // would also hold for a tool that ignored its options.
  EXPECT_NE(got, expected_band(dir.path / "wav/S01_L_7.wav"));

  // A band file is made again from its take: it may be written over.
  r = enhance(dir.path, {"-o", "out/enhanced.wav", "wav/S01_L_7.wav"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // Equality with the default settings' band proves that the earlier contents, made with other
  // settings, were replaced.
  EXPECT_EQ(read_band(dir.path / "out/enhanced.wav", rate),
            expected_band(dir.path / "wav/S01_L_7.wav"));
}

TEST_F(enhance_cli, help_prints_the_usage) {
  process_result r = enhance(dir.path, {"--help"});
  EXPECT_EQ(r.exit_status, 0);
  // rfind with start position 0 can match only at the very beginning, so this tests that the text
  // starts with the usage line.
  EXPECT_EQ(r.out.rfind("usage: lemtaro-enhance", 0), 0u) << r.out;
  for (const char* option : {"-o", "-j", "--jobs", "--enhancement-db", "--from", "--to", "--slow",
                             "--fast", "--smoothing", "_band.wav", "Nyquist", "FOLDER"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(r.err, "");
}

// A command line that must be refused with exit status 2, and a part of the message expected on
// standard error.
struct usage_case {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(enhance_cli, command_line_mistakes_are_usage_errors_and_write_nothing) {
  write_take(dir.path / "wav/S01_L_7.wav", 22050, 0.3);
  write_take(dir.path / "wav/S01_R_7.wav", 22050, 0.3);
  // Each way a mistake is found: by the option parser (its cases are in
  // tests/app/enhance_command_line_test.cpp), by the settings' check, and
  // once the takes the inputs stand for are known.
  const usage_case cases[] = {
      {{"--bogus", "wav/S01_L_7.wav"}, "unknown option --bogus"},
      {{"--from", "9000", "wav/S01_L_7.wav"}, "to frequency must be above from frequency"},
      {{"-o", "both.wav", "wav/S01_L_7.wav", "wav/S01_R_7.wav"}, "-o works with one take only"},
      {{"-o", "both.wav", "wav"}, "-o works with one take only"},
  };
  for (const auto& [args, message] : cases) {
    process_result r = enhance(dir.path, args);
    // Status 2 means the command line itself was refused and nothing was begun; status 1, as in
    // the tests above, means that some take failed.
    EXPECT_EQ(r.exit_status, 2) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    // One line that points to the help, not the whole usage text.
    EXPECT_NE(r.err.find("(see lemtaro-enhance --help)"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << message;
  }
  // Checked once after all cases, since no case may leave a file behind.
  EXPECT_FALSE(fs::exists(dir.path / "wav/S01_L_7_band.wav"));
  EXPECT_FALSE(fs::exists(dir.path / "wav/S01_R_7_band.wav"));
  EXPECT_FALSE(fs::exists(dir.path / "both.wav"));
}

// --- Batches ---------------------------------------------------------------------

/// A file's bytes, or "" when it does not exist.
std::string bytes_of(const fs::path& path) {
  // Because a missing file gives an empty string, a comparison before and after a run also notices
  // a take that was removed.
  return fs::exists(path) ? read_file(path) : std::string();
}

// One command line together with everything it must print and return. `out` is compared whole,
// `err` only as a part.
struct refusal_case {
  const char* name;
  std::vector<std::string> args;
  int exit_status;
  const char* out;
  const char* err;  // part of standard error
};

TEST_F(enhance_cli, inputs_that_would_overwrite_a_take_or_each_other_are_refused_before_any_work) {
  write_take(dir.path / "wav/S01_L_7.wav", 22050, 0.3);
  // Its name is cut at the first dot to S01_L_7, the same as for the take above, so the two claim
  // one band file.
  write_take(dir.path / "wav/S01_L_7.0.wav", 22050, 0.3);
  write_take(dir.path / "wav/S01_R_7.wav", 22050, 0.3);
  write_take(dir.path / "wav/S02_L_1.wav", 22050, 0.3);
  // A band-file name that is a link to a take: writing the band file would
  // replace the take.
  fs::create_symlink("S02_L_1.wav", dir.path / "wav/S02_R_1_band.wav");
  write_take(dir.path / "wav/S02_R_1.wav", 22050, 0.3);
  // Holds an ordinary take's sound under a band file's name, so it is the name that decides that
  // it is skipped.
  write_take(dir.path / "old/S03_L_1_band.wav", 22050, 0.3);
  // Items 7 and 7_band: the band file of the one has the other's take's name.
  write_take(dir.path / "wav/S04_L_7.wav", 22050, 0.3);
  write_take(dir.path / "wav/S04_L_7_band.wav", 22050, 0.3);
  // The files that must keep their bytes through every case, whether the case names them or not.
  const fs::path takes[] = {"wav/S01_L_7.wav", "wav/S01_L_7.0.wav",   "wav/S01_R_7.wav",
                            "wav/S02_L_1.wav", "wav/S02_R_1.wav",     "old/S03_L_1_band.wav",
                            "wav/S04_L_7.wav", "wav/S04_L_7_band.wav"};

  const refusal_case cases[] = {
      {"-o naming the take",
       {"-o", "wav/S01_L_7.wav", "wav/S01_L_7.wav"},
       2,
       "",
       "nothing done: -o wav/S01_L_7.wav would write over the take wav/S01_L_7.wav"},
      {"-o naming the take by another path",
       {"-o", "./wav/../wav/S01_R_7.wav", "wav/S01_R_7.wav"},
       2,
       "",
       "would write over the take wav/S01_R_7.wav"},
      {"two takes, one band file",
       {"wav/S01_R_7.wav", "wav/S01_L_7.wav", "wav/S01_L_7.0.wav"},
       2,
       "",
       // Takes are taken in natural order, not as given.
       "nothing done: wav/S01_L_7.0.wav and wav/S01_L_7.wav would both write the band file "
       "wav/S01_L_7_band.wav"},
      {"one take twice",
       {"wav/S01_R_7.wav", "./wav/S01_R_7.wav"},
       2,
       "",
       "./wav/S01_R_7.wav and wav/S01_R_7.wav would both write the band file"},
      {"a band file linked to a take",
       {"wav/S02_L_1.wav", "wav/S02_R_1.wav"},
       2,
       "",
       "the band file wav/S02_R_1_band.wav of wav/S02_R_1.wav would write over the take "
       "wav/S02_L_1.wav"},
      {"-o naming another take",
       {"-o", "wav/S01_R_7.wav", "wav/S01_L_7.wav"},
       2,
       "",
       "nothing done: -o wav/S01_R_7.wav would write over a file that is not a band file (it may "
       "be a take)"},
      {"a take where the band file goes",
       {"wav/S04_L_7.wav"},
       2,
       "",
       "nothing done: the band file wav/S04_L_7_band.wav of wav/S04_L_7.wav would write over a "
       "file that is not a band file (it may be a take)"},
      {"a band file named as a take",
       {"old/S03_L_1_band.wav"},
       0,
       "skipped old/S03_L_1_band.wav: a band file, not a take\n",
       ""},
  };
  // The bytes are read anew before each run, so damage is reported under the case that did it and
  // not again under the later ones.
  for (const refusal_case& c : cases) {
    std::vector<std::string> before;
    for (const fs::path& take : takes) before.push_back(bytes_of(dir.path / take));
    process_result r = enhance(dir.path, c.args);
    EXPECT_EQ(r.exit_status, c.exit_status) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    for (std::size_t i = 0; i < std::size(takes); ++i)
      EXPECT_EQ(bytes_of(dir.path / takes[i]), before[i]) << c.name << ": " << takes[i];
    // Names that no case may bring into being. S02_R_1_band.wav and S04_L_7_band.wav are left out
    // because the setup itself makes them, as a link and as a take.
    for (const char* band :
         {"wav/S01_L_7_band.wav", "wav/S01_R_7_band.wav", "old/S03_L_1_band_band.wav"})
      EXPECT_FALSE(fs::exists(dir.path / band)) << c.name << ": " << band;
  }
}

// The takes lie at three depths, among a text file and a band file, to show both what is picked up
// and what is passed over.
TEST_F(enhance_cli, a_folder_stands_for_the_takes_in_it_and_below_it_in_path_order) {
  write_take(dir.path / "study/S02_L_1.wav", 22050, 0.3);
  write_take(dir.path / "study/b/S01_R_2.wav", 22050, 0.3);
  // The rate differs from the other takes', so the check of the rate further down cannot be met by
  // one taken from a neighbour.
  write_take(dir.path / "study/a/deeper/S01_L_1.wav", 16000, 0.3);
  write_take(dir.path / "study/a/S01_L_2_band.wav", 22050, 0.3);  // an earlier band file
  write_file(dir.path / "study/a/notes.txt", "not a take");
  const std::string old_band = bytes_of(dir.path / "study/a/S01_L_2_band.wav");

  process_result r = enhance(dir.path, {"study", "-j", "2"});

  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out,
            "study/S02_L_1.wav -> study/S02_L_1_band.wav\n"
            "study/a/deeper/S01_L_1.wav -> study/a/deeper/S01_L_1_band.wav\n"
            "study/b/S01_R_2.wav -> study/b/S01_R_2_band.wav\n");
  // The earlier band file is neither made again nor taken as an input of its own.
  EXPECT_EQ(bytes_of(dir.path / "study/a/S01_L_2_band.wav"), old_band);
  EXPECT_FALSE(fs::exists(dir.path / "study/a/S01_L_2_band_band.wav"));
  int rate = 0;
  EXPECT_EQ(read_band(dir.path / "study/a/deeper/S01_L_1_band.wav", rate),
            expected_band(dir.path / "study/a/deeper/S01_L_1.wav"));
  EXPECT_EQ(rate, 16000);

  // A folder that holds only other files, even in a folder below, is a refusal with status 2 and
  // not a successful run with nothing to do.
  fs::create_directories(dir.path / "empty/inner");
  write_file(dir.path / "empty/inner/notes.txt", "not a take");
  r = enhance(dir.path, {"empty"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lemtaro-enhance: nothing done: no takes in the folders given\n");
}

TEST_F(enhance_cli, what_cannot_be_read_has_a_line_each_and_exit_status_1) {
  write_take(dir.path / "study/a/S01_L_1.wav", 22050, 0.3);
  write_take(dir.path / "study/locked/S01_L_2.wav", 22050, 0.3);
  write_take(dir.path / "study/z/S01_L_3.wav", 22050, 0.3);
  write_take(dir.path / "study/z/S01_L_4.wav", 22050, 0.3);
  const auto everyone = fs::perms::all;
  // The empty path stands for the temporary folder itself. Another user must be able to pass
  // through it, list the folders and create band files beside the takes.
  for (const char* path : {"", "study", "study/a", "study/z"})
    fs::permissions(dir.path / path, everyone);
  // Reading by others is what lets the user "nobody" open these two takes; S01_L_4.wav below gets
  // no such right.
  for (const char* take : {"study/a/S01_L_1.wav", "study/z/S01_L_3.wav"})
    fs::permissions(dir.path / take, fs::perms::owner_all | fs::perms::others_read);
  fs::permissions(dir.path / "study/locked", fs::perms::owner_all);
  fs::permissions(dir.path / "study/z/S01_L_4.wav", fs::perms::owner_read);

  // File modes do not stop root: the tool then runs as the user "nobody".
  std::vector<std::string> args = {LEMTARO_ENHANCE_BINARY, "study"};
  // The files made by this test then belong to root, so user 65534 falls under the rights of
  // "others" set above. Clearing the groups keeps it from getting more through root's
  // supplementary groups.
  if (geteuid() == 0)
    args.insert(args.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  // Called directly and not through enhance(), which would put the tool's path in front of
  // setpriv.
  process_result r = run_process(args, dir.path);

  EXPECT_EQ(r.exit_status, 1) << r.err;
  // S01_L_3 comes after the locked folder in path order, so its line shows that the walk goes on
  // past a folder it cannot open.
  EXPECT_EQ(r.out,
            "study/a/S01_L_1.wav -> study/a/S01_L_1_band.wav\n"
            "study/z/S01_L_3.wav -> study/z/S01_L_3_band.wav\n");
  EXPECT_EQ(r.err,
            "lemtaro-enhance: cannot read the folder \"study/locked\": Permission denied\n"
            "lemtaro-enhance: cannot read \"study/z/S01_L_4.wav\": Permission denied\n");
}

/// A 16-bit PCM WAV file of `frames` silent frames of `channels` channels at
/// 22050 Hz, byte by byte.
std::string pcm16_wav(std::uint16_t channels, std::uint32_t frames) {
  // Writes the lowest byte first, as WAV requires: 22050 is 0x5622, so four bytes give 22 56 00
  // 00.
  const auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
  };
  // Two bytes for each sample of each channel: 2 channels and 2205 frames give 8820 bytes.
  const std::uint32_t rate = 22050, data = frames * channels * 2;
  // The size after "RIFF" leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and
  // 8 for the data chunk's head make 36, plus the data. The whole header is 44 bytes long.
  return "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(channels, 2) +
         le(rate, 4) + le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2) + "data" +
         le(data, 4) + std::string(data, '\0');
}

// What cannot be enhanced is told in the program's words, never libsndfile's
// ("Format not recognised.", "System error : ...").
TEST_F(enhance_cli, a_file_that_is_no_one_channel_wav_file_is_told_in_the_tools_own_words) {
  write_take(dir.path / "wav/S01_L_1.wav", 22050, 0.3);
  write_file(dir.path / "wav/S01_L_2.wav", "RIFF, but not really a WAV file");
  write_file(dir.path / "wav/S01_L_3.wav", "");
  // A header cut short before its data.
  write_file(dir.path / "wav/S01_L_4.wav", pcm16_wav(1, 100).substr(0, 30));
  // Two channels: neither mixed to one nor cut to the first.
  write_file(dir.path / "wav/S01_L_5.wav", pcm16_wav(2, 2205));

  // The folder stands only for files that exist, so the missing S01_L_6.wav has to be named by
  // itself.
  process_result r = enhance(dir.path, {"wav", "wav/S01_L_6.wav"});

  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "wav/S01_L_1.wav -> wav/S01_L_1_band.wav\n");
  EXPECT_EQ(r.err,
            "lemtaro-enhance: \"wav/S01_L_2.wav\" is not a WAV file\n"
            "lemtaro-enhance: \"wav/S01_L_3.wav\" is not a WAV file\n"
            "lemtaro-enhance: \"wav/S01_L_4.wav\" is a damaged WAV file: its header is cut short "
            "or cannot be read\n"
            "lemtaro-enhance: \"wav/S01_L_5.wav\" has 2 channels; only one-channel takes can be "
            "enhanced\n"
            "lemtaro-enhance: cannot read \"wav/S01_L_6.wav\": No such file or directory\n");
  for (const char* band : {"S01_L_2_band.wav", "S01_L_3_band.wav", "S01_L_4_band.wav",
                           "S01_L_5_band.wav", "S01_L_6_band.wav"})
    EXPECT_FALSE(fs::exists(dir.path / "wav" / band)) << band;
}

TEST_F(enhance_cli, a_full_disk_is_told_as_the_systems_reason) {
  write_take(dir.path / "wav/S01_L_7.wav", 22050, 2);  // a band file of about 88 kB
  // 32768 bytes, well below the 88200 bytes of samples, so the space runs out during the writing.
  // As a local variable, `disk` is destroyed before the fixture's folder that contains it.
  testing::small_file_system disk(dir.path / "full", 32 << 10);

  process_result r = enhance(dir.path, {"-o", "full/S01_L_7_band.wav", "wav/S01_L_7.wav"});

  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "lemtaro-enhance: wav/S01_L_7.wav: cannot write \"full/S01_L_7_band.wav\": No space "
            "left on device\n");
  // The folder must be quite empty, so a leftover under a temporary name fails the test too.
  EXPECT_TRUE(fs::is_empty(dir.path / "full")) << "a band file written in part is left behind";
}

TEST_F(enhance_cli, many_jobs_on_one_take_need_no_more_memory_than_its_cores_do) {
  // One take is shared among at most as many threads as there are cores:
  // asking for 1024 jobs must not start a thread (and its working arrays)
  // for each of them. Measured as the process's peak resident size, which
  // holds under the sanitizers as well.
  write_take(dir.path / "wav/S01_L_1.wav", 22050, 2.0);
  // hardware_concurrency may return 0 when the number is unknown; -j then gets 1.
  const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  long peak_kilobytes[2] = {};
  const std::string jobs[2] = {cores, "1024"};
  for (int i = 0; i < 2; ++i) {
    // Both runs start from the same state, with no band file to write over.
    fs::remove(dir.path / "wav/S01_L_1_band.wav");
    process_result r =
        run_process({LEMTARO_ENHANCE_BINARY, "-j", jobs[i], "wav/S01_L_1.wav"}, dir.path);
    EXPECT_EQ(r.exit_status, 0) << "-j " << jobs[i] << ": " << r.err;
    EXPECT_EQ(r.out, "wav/S01_L_1.wav -> wav/S01_L_1_band.wav\n") << "-j " << jobs[i];
    peak_kilobytes[i] = r.peak_kilobytes;
  }
  // The second run may use a quarter more than the first plus 4096 kB, to allow for ordinary
  // variation: a first peak of 40000 kB allows 54096 kB.
  EXPECT_LE(peak_kilobytes[1], peak_kilobytes[0] * 5 / 4 + 4096)
      << "-j " << cores << ": " << peak_kilobytes[0] << " kB, -j 1024: " << peak_kilobytes[1]
      << " kB";
}

TEST_F(enhance_cli, takes_done_side_by_side_are_reported_in_the_order_given) {
  // The first takes are the longest, so later ones finish first.
  std::vector<std::string> args = {"-j", "2"};
  std::string expected_out;
  for (int i = 0; i < 6; ++i) {
    const std::string take = "wav/S01_L_" + std::to_string(i) + ".wav";
    // Takes 0 and 1 last 4 s, the others 0.2 s, which is twenty times less work.
    write_take(dir.path / take, 22050, i < 2 ? 4.0 : 0.2);
    args.push_back(take);
    expected_out += take + " -> wav/S01_L_" + std::to_string(i) + "_band.wav\n";
  }
  process_result r = enhance(dir.path, args);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, expected_out);
  int rate = 0;
  // One long and one short take are enough to show that results did not change places between the
  // jobs.
  for (int i : {0, 5}) {
    const std::string name = "wav/S01_L_" + std::to_string(i);
    EXPECT_EQ(read_band(dir.path / (name + "_band.wav"), rate),
              expected_band(dir.path / (name + ".wav")))
        << name;
  }
}

// At 6000 Hz the Nyquist frequency equals the band's start of 3000 Hz, the edge case that must
// still be refused. At 8000 Hz it is 4000 Hz, above the start, and the take is enhanced.
TEST_F(enhance_cli, a_take_whose_band_lies_beyond_its_nyquist_frequency_is_not_enhanced) {
  write_take(dir.path / "wav/S01_L_1.wav", 22050, 0.3);
  write_take(dir.path / "wav/S01_L_2.wav", 6000, 0.3);  // Nyquist frequency 3000 Hz
  write_take(dir.path / "wav/S01_L_3.wav", 8000, 0.3);

  process_result r = enhance(dir.path, {"wav/S01_L_1.wav", "wav/S01_L_2.wav", "wav/S01_L_3.wav"});

  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out,
            "wav/S01_L_1.wav -> wav/S01_L_1_band.wav\n"
            "wav/S01_L_3.wav -> wav/S01_L_3_band.wav\n");
  EXPECT_EQ(r.err,
            "lemtaro-enhance: wav/S01_L_2.wav: not enhanced: its band starts at 3000 Hz, at or "
            "above its Nyquist frequency of 3000 Hz\n");
  EXPECT_FALSE(fs::exists(dir.path / "wav/S01_L_2_band.wav"));
}

// --- Beside a running program ---------------------------------------------------

/// The name of the first file created in the folder `watch` watches that
/// `wanted` accepts; empty when none comes within a minute.
std::string first_created(int watch, const std::function<bool(const std::string&)>& wanted) {
  for (;;) {
    pollfd ready{watch, POLLIN, 0};
    // 0 means the time ran out and -1 an error; both end the search with an empty name. The minute
    // starts anew with each poll, so unwanted events prolong the wait.
    if (poll(&ready, 1, 60'000) != 1) return {};
    // The kernel fills the buffer with inotify_event records, so it has to be aligned for them to
    // be read in place.
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = read(watch, buffer, sizeof buffer);
    if (got <= 0) return {};
    // One read can return several events, and the wanted one need not be the first.
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events about the watched folder itself carry no name and have len 0.
      if (event->len > 0 && wanted(event->name)) return event->name;
      // The name follows the fixed part and len includes its padding, so the records differ in
      // size: a 16-byte head with len 32 moves on by 48 bytes.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

TEST_F(enhance_cli, a_band_file_being_written_survives_a_recovery_started_in_its_folder) {
  // A take long enough that writing its band file takes a while.
  const fs::path wav = dir.path / "wav";
  fs::create_directories(wav);
  // One minute at 44100 Hz, 2646000 samples or about 5.3 MB.
  std::vector<std::int16_t> samples(60 * 44100);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(8000 * std::sin(0.3 * static_cast<double>(i)));
  write_wav((wav / "S01_L_7.wav").string(), sound{44100, std::move(samples)});

  // The flag closes the watch in the child when it becomes the tool. The watch is set up before
  // the fork, because a file created earlier than the watch would go unseen, and after the take is
  // written, so that the take causes no event.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, wav.c_str(), IN_CREATE), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  // The child leaves only by exec or _exit. A plain exit would run the test program's exit
  // handlers and flush its copied output buffers a second time.
  if (writer == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    if (chdir(dir.path.c_str()) != 0 || quiet < 0 || dup2(quiet, STDOUT_FILENO) < 0) _exit(126);
    execl(LEMTARO_ENHANCE_BINARY, LEMTARO_ENHANCE_BINARY, "-j1", "wav/S01_L_7.wav", nullptr);
    _exit(127);
  }
  // Waits for a temporary name of the whole-file kind, so the band file's final name does not
  // count.
  const std::string name = first_created(watch, [](const std::string& created) {
    return is_temporary_name(created, temporary_kind::whole_file);
  });
  close(watch);
  const fs::path temporary = wav / name;
  // The writer is stopped with the file made and locked: stopped at once,
  // and let on a moment at a time until it holds the lock.
  bool holds_lock = false, ended = false;
  int status = 0;
  // Left without a single pass if no name was seen; `found` then stays false and the test fails
  // after the child has been collected.
  while (!name.empty() && !holds_lock && !ended) {
    kill(writer, SIGSTOP);
    // A signal takes effect some time after kill returns, so the stop is waited for before the
    // lock is looked at. If the writer finished instead, this call has already collected it, and
    // `ended` keeps the code below from signalling or waiting for it again.
    ended = waitpid(writer, &status, WUNTRACED) != writer || !WIFSTOPPED(status);
    holds_lock = !ended && is_locked(temporary);
    if (!holds_lock && !ended) kill(writer, SIGCONT);
  }
  // Noted while the writer stands still. It rules out that the file had already lost its temporary
  // name, in which case its survival would prove nothing.
  const bool found = holds_lock && fs::exists(temporary);

  // Run in this process while the stopped writer still holds its lock, which is what must keep the
  // recovery from touching the file.
  const recovery_report report = recover_temporary_takes(wav.string());
  const bool survived = fs::exists(temporary);
  // The writer is let go and collected before the checks below, since a failing ASSERT returns at
  // once and would leave a stopped process behind.
  if (!ended) {
    kill(writer, SIGCONT);
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
  }
  ASSERT_TRUE(found) << "no band file was seen being written";
  EXPECT_TRUE(survived) << "the recovery removed the band file under its writer";
  // The recovery must not report the file as recovered, nor as something it failed on.
  EXPECT_TRUE(report.band_files.empty());
  EXPECT_TRUE(report.failures.empty());

  // After the interruption the writer still has to finish normally: the temporary name is gone and
  // the band file has all 2646000 frames.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(band_place_of((wav / "S01_L_7_band.wav").string()), band_place::band_file);
  EXPECT_EQ(read_wav_length((wav / "S01_L_7_band.wav").string()).frames, 60u * 44100);
}

}  // namespace
}  // namespace lemtaro
