#include "stimuli/list_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/test_support.h"

namespace lemtaro {
namespace {

namespace fs = std::filesystem;
using testing::temp_dir;
using testing::write_file;

const std::string HEADER = "itemno,picname1,showord1,picname2,showord2\n";

/// The English lines for `csv` checked against a picture folder holding
/// `pictures`.
std::vector<std::string> problems_of(const std::string& csv,
                                     const std::vector<std::string>& pictures = {}) {
  temp_dir dir;
  for (const std::string& name : pictures) write_file(dir.path / "pic" / name, "x");
  fs::create_directories(dir.path / "pic");
  const stimulus_list list = parse_stimulus_table(csv, "t.csv");
  const std::string folder = (dir.path / "pic").string() + "/";
  std::vector<std::string> texts;
  for (const list_problem& problem : check_stimulus_list(list, folder)) {
    std::string text = problem_text("t.csv", problem);
    // The temporary folder differs from run to run.
    if (auto at = text.find(folder); at != std::string::npos)
      text.replace(at, folder.size(), "pic/");
    texts.push_back(text);
  }
  return texts;
}

struct check_case {
  const char* name;
  std::string csv;
  std::vector<std::string> pictures;
  std::vector<std::string> problems;
};

void PrintTo(const check_case& c, std::ostream* out) { *out << c.name; }

class ListCheck : public ::testing::TestWithParam<check_case> {};

TEST_P(ListCheck, FindsEveryProblemAtOnce) {
  EXPECT_EQ(problems_of(GetParam().csv, GetParam().pictures), GetParam().problems);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListCheck,
    ::testing::Values(
        check_case{"SoundListHasNone",
                   HEADER + "1,a.png,甲,b.png,乙\n2,b.png,乙,a.png,甲\n",
                   {"a.png", "b.png"},
                   {}},
        check_case{
            "MisspelledAndMissingColumns",
            "itemno,picname 1,showord1,picname2\n1,a.png,甲,b.png\n",
            {"a.png", "b.png"},
            {"t.csv, header: no column \"picname1\"", "t.csv, header: no column \"showord2\""}},
        check_case{"MissingPicturesRowByRowBothSides",
                   HEADER + "1,a.png,甲,gone.png,乙\n\n2,lost.jpg,丙,a.png,丁\n3,a.png,x,b.png,y\n",
                   {"a.png", "b.png"},
                   {"t.csv, line 2: picture \"gone.png\" (picname2) is not in pic/",
                    "t.csv, line 4: picture \"lost.jpg\" (picname1) is not in pic/"}},
        check_case{"PictureNamesAreCaseSensitive",
                   HEADER + "1,A.PNG,甲,b.png,乙\n",
                   {"a.png", "b.png"},
                   {"t.csv, line 2: picture \"A.PNG\" (picname1) is not in pic/"}},
        check_case{"EmptyItemNumbersAndPictureCells",
                   HEADER + "1,a.png,甲,,乙\n,a.png,丙,b.png,丁\n3,,x,b.png,y\n",
                   {"a.png", "b.png"},
                   {"t.csv, line 2: the picture cell picname2 is empty",
                    "t.csv, line 3: the item number is empty",
                    "t.csv, line 4: the picture cell picname1 is empty"}},
        check_case{"RepeatedItemNumbersNamedTogether",
                   HEADER + "7,a.png,甲,b.png,乙\n8,a.png,丙,b.png,丁\n7,b.png,x,a.png,y\n"
                            "8,b.png,p,a.png,q\n7,a.png,r,b.png,s\n",
                   {"a.png", "b.png"},
                   {"t.csv, lines 2, 4, 6: the item numbers all give \"7\", so their takes would "
                    "have the same file name",
                    "t.csv, lines 3, 5: the item numbers all give \"8\", so their takes would "
                    "have the same file name"}},
        check_case{"ItemNumbersThatCollideAsReals",
                   HEADER + "5,a.png,甲,b.png,乙\n"
                            "5.0,b.png,丙,a.png,丁\n"
                            "3.5,a.png,x,b.png,y\n",
                   {"a.png", "b.png"},
                   {"t.csv, lines 2, 3: the item numbers all give \"5.0\", so their takes would "
                    "have the same file name"}},
        // Whole numbers beyond 64 bits are kept as their text, not rounded.
        check_case{"LongItemNumbersKeptExactDoNotCollide",
                   HEADER + "20240101000000000001,a.png,甲,b.png,乙\n"
                            "20240101000000000002,b.png,丙,a.png,丁\n"
                            "3,a.png,x,b.png,y\n",
                   {"a.png", "b.png"},
                   {}},
        check_case{"TextItemNumbersDifferingOnlyInCaseDoNotCollide",
                   HEADER + "a1,a.png,甲,b.png,乙\nA1,b.png,丙,a.png,丁\n",
                   {"a.png", "b.png"},
                   {}},
        // A band file's name ends before the first "." of its take's name.
        check_case{"BandFileNamedAsAnotherItemsTake",
                   HEADER + "7,a.png,甲,b.png,乙\n7_band,b.png,丙,a.png,丁\n",
                   {"a.png", "b.png"},
                   {"t.csv, lines 2, 3: the band file of item \"7\" would have the file name of "
                    "the take of item \"7_band\""}},
        check_case{"DecimalItemsShareABandFile",
                   HEADER + "1.5,a.png,甲,b.png,乙\n2,b.png,丙,a.png,丁\n1.7,a.png,x,b.png,y\n",
                   {"a.png", "b.png"},
                   {"t.csv, lines 2, 4: the takes of items 1.5, 1.7 would share one band file, "
                    "\"<subject>_<side>_1_band.wav\""}},
        check_case{"BandFileProblemsTogetherWithTheTakeNames",
                   HEADER + "3_band,a.png,甲,b.png,乙\n"
                            "3.0,b.png,丙,a.png,丁\n"
                            "3,a.png,x,b.png,y\n"
                            "3.0,b.png,p,a.png,q\n",
                   {"a.png", "b.png"},
                   {"t.csv, lines 2, 4: the band file of item \"3\" would have the file "
                    "name of the take of item \"3_band\"",
                    "t.csv, lines 2, 3, 5: the band file of item \"3.0\" would have the file "
                    "name of the take of item \"3_band\"",
                    "t.csv, lines 3, 5: the item numbers all give \"3.0\", so their takes would "
                    "have the same file name",
                    "t.csv, lines 3, 4, 5: the takes of items 3.0, 3 would share one band file, "
                    "\"<subject>_<side>_3_band.wav\""}},
        check_case{"AllProblemsOfOneListTogether",
                   "itemno,picname1,showord1,picname2,showrd2\n"
                   "5,a.png,甲,nope.png,乙\n5,a.png,丙,b.png,丁\n",
                   {"a.png", "b.png"},
                   {"t.csv, header: no column \"showord2\"",
                    "t.csv, line 2: picture \"nope.png\" (picname2) is not in pic/",
                    "t.csv, lines 2, 3: the item numbers all give \"5\", so their takes would "
                    "have the same file name"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListCheckFolder, APictureMustBeARegularFileInTheFolderAsNamed) {
  temp_dir dir;
  fs::create_directories(dir.path / "pic" / "sub.png");  // a folder, not a picture
  ASSERT_EQ(mkfifo((dir.path / "pic" / "pipe.png").c_str(), 0600), 0);
  write_file(dir.path / "elsewhere.png", "x");
  const stimulus_list list = parse_stimulus_table(
      HEADER + "1,sub.png,甲,../elsewhere.png,乙\n2,pipe.png,丙,gone.png,丁\n", "t.csv");
  const std::string folder = (dir.path / "pic").string() + "/";
  const std::vector<list_problem> expected = {
      {list_problem_kind::picture_not_file, {2}, "picname1", "sub.png", folder, {}},
      {list_problem_kind::picture_not_file, {3}, "picname1", "pipe.png", folder, {}},
      {list_problem_kind::missing_picture, {3}, "picname2", "gone.png", folder, {}},
  };
  EXPECT_EQ(check_stimulus_list(list, folder), expected);
  EXPECT_EQ(
      problem_text("t.csv", expected[1]),
      "t.csv, line 3: picture \"pipe.png\" (picname1) in " + folder + " is not a regular file");
}

}  // namespace
}  // namespace lemtaro
