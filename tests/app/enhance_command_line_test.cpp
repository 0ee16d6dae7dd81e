// lemtaro-enhance's command line, read in the test's own process; the program
// run as a process is tested in tests/audio/enhance/enhance_cli_test.cpp.
#include "app/enhance_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lemtaro {
namespace {

using args = std::vector<std::string>;

constexpr unsigned CORES = 6;

struct accepted_case {
  const char* what;
  args given;
  enhance_command_line expected;
};

enhance_command_line inputs(args given) {
  enhance_command_line o;
  o.jobs = CORES;
  o.inputs = std::move(given);
  return o;
}

enhance_command_line every_setting() {
  enhance_command_line o = inputs({"wav/S01_L_7.wav"});
  o.out_path = "out/enhanced.wav";
  o.jobs = 3;
  o.settings = {6, 2000, 7000, 2, 20, 50};
  return o;
}

enhance_command_line jobs(unsigned n, args given) {
  enhance_command_line o = inputs(std::move(given));
  o.jobs = n;
  return o;
}

enhance_command_line help() {
  enhance_command_line o;
  o.jobs = CORES;
  o.help = true;
  return o;
}

TEST(EnhanceCommandLine, GivesTheSettingsAndInputsInOrder) {
  const accepted_case cases[] = {
      {"a take, one job for each core", {"wav/S01_L_7.wav"}, inputs({"wav/S01_L_7.wav"})},
      {"takes and folders in order", {"wav", "a.wav", "b"}, inputs({"wav", "a.wav", "b"})},
      {"every option, each way of giving a value",
       {"-oout/enhanced.wav", "-j3", "--enhancement-db", "6", "--from=2000", "--to", "7000",
        "--slow", "2", "--fast=20", "--smoothing", "50", "wav/S01_L_7.wav"},
       every_setting()},
      {"--jobs and the last value winning",
       {"--jobs", "2", "a.wav", "--jobs=4"},
       jobs(4, {"a.wav"})},
      {"after --, options are inputs", {"--", "-j2", "--from"}, inputs({"-j2", "--from"})},
      {"- is an input", {"-"}, inputs({"-"})},
      {"--help needs nothing else", {"--help"}, help()},
      {"-h even with settings out of range",
       {"--from", "9000", "-h"},
       [] {
         enhance_command_line o = help();
         o.settings.from_hz = 9000;
         return o;
       }()},
  };
  for (const accepted_case& c : cases) {
    SCOPED_TRACE(c.what);
    const enhance_command_line got = parse_enhance_command_line(c.given, CORES);
    EXPECT_EQ(got.inputs, c.expected.inputs);
    EXPECT_EQ(got.out_path, c.expected.out_path);
    EXPECT_EQ(got.jobs, c.expected.jobs);
    EXPECT_EQ(got.help, c.expected.help);
    EXPECT_EQ(got.settings.enhancement_db, c.expected.settings.enhancement_db);
    EXPECT_EQ(got.settings.from_hz, c.expected.settings.from_hz);
    EXPECT_EQ(got.settings.to_hz, c.expected.settings.to_hz);
    EXPECT_EQ(got.settings.slow_modulation_hz, c.expected.settings.slow_modulation_hz);
    EXPECT_EQ(got.settings.fast_modulation_hz, c.expected.settings.fast_modulation_hz);
    EXPECT_EQ(got.settings.band_smoothing_hz, c.expected.settings.band_smoothing_hz);
  }
  EXPECT_EQ(parse_enhance_command_line({"a.wav"}, 0).jobs, 1u) << "no core count known";
}

struct refused_case {
  args given;
  const char* message;
};

TEST(EnhanceCommandLine, RefusesMistakesNamingThem) {
  const refused_case cases[] = {
      {{"--from", "abc", "a.wav"}, "--from needs a number, not \"abc\""},
      {{"--to=8k", "a.wav"}, "--to needs a number, not \"8k\""},
      {{"--enhancement-db", "", "a.wav"}, "--enhancement-db needs a number, not \"\""},
      {{"--smoothing", "nan", "a.wav"}, "--smoothing needs a number, not \"nan\""},
      {{"--slow", "1e999", "a.wav"}, "--slow needs a number, not \"1e999\""},
      {{"a.wav", "--fast"}, "--fast needs a value"},
      {{"a.wav", "-o"}, "-o needs a value"},
      {{"--bogus", "a.wav"}, "unknown option --bogus"},
      {{"--bogus=1", "a.wav"}, "unknown option --bogus"},
      {{"-x", "a.wav"}, "unknown option -x"},
      {{}, "no take given"},
      {{"-j2"}, "no take given"},
      {{"--from", "9000", "a.wav"},
       "deepen band modulation: to frequency must be above from frequency"},
      {{"--slow", "0", "a.wav"}, "deepen band modulation: slow modulation must be above 0 Hz"},
      {{"-j", "0", "a.wav"}, "-j needs a whole number from 1 to 1024, not \"0\""},
      {{"-j1025", "a.wav"}, "-j needs a whole number from 1 to 1024, not \"1025\""},
      {{"--jobs=1.5", "a.wav"}, "--jobs needs a whole number from 1 to 1024, not \"1.5\""},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      parse_enhance_command_line(c.given, CORES);
      ADD_FAILURE() << "accepted";
    } catch (const usage_error& mistake) {
      EXPECT_EQ(std::string(mistake.what()), c.message);
    }
  }
}

TEST(EnhanceCommandLine, UsageNamesEveryOption) {
  const std::string usage = enhance_usage_text();
  EXPECT_EQ(usage.rfind("usage: lemtaro-enhance", 0), 0u) << usage;
  for (const char* option : {"-o", "-j", "--jobs", "--enhancement-db", "--from", "--to", "--slow",
                             "--fast", "--smoothing", "--help"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace lemtaro
