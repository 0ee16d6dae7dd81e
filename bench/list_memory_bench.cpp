// Memory a stimulus list needs, for lists of different shapes: peak resident
// memory added by reading the list into the pool, as a multiple of the file's
// size. The reference, measured in the same run on the same files, keeps
// every row as a card (a map of typed cells), as the pool once did.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/card_table.h"
#include "stimuli/csv_table.h"

namespace fs = std::filesystem;
using namespace lemtaro;

namespace {

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/// Peak memory added by `step`, in bytes, measured in a child process so that
/// each measurement starts from the same state.
template <typename Step>
long added_peak(Step step) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const long before = peak_kib();
    step();
    const long added = (peak_kib() - before) * 1024;
    if (write(channel[1], &added, sizeof added) != sizeof added) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  long added = -1;
  if (read(channel[0], &added, sizeof added) != sizeof added) added = -1;
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return added;
}

struct shape {
  const char* name;
  std::string header;
  std::string row;  // repeated until the file has its size
};

}  // namespace

int main() {
  // Small enough that the reference, which needs up to a thousand times the
  // size, stays within a developer machine's memory.
  const std::size_t size = 512 * 1024;
  const shape shapes[] = {
      {"pairs of pictures and words", "itemno,picname1,showord1,picname2,showord2\n",
       "12,cat_12.png,貓,hat_12.png,帽\n"},
      {"empty rows (,,,,)", "itemno,picname1,showord1,picname2,showord2\n", ",,,,\n"},
      {"one-cell rows under 20 columns",
       [] {
         std::string header = "itemno";
         for (int i = 1; i < 20; ++i) header += ",c" + std::to_string(i);
         return header + "\n";
       }(),
       "1\n"},
  };
  const fs::path file =
      fs::temp_directory_path() / ("lemtaro-list-bench-" + std::to_string(getpid()) + ".csv");
  std::printf("%-44s %16s %16s %16s\n", "list", "pool, 512 KB", "pool, 8 MB", "cards, 512 KB");
  auto list_of = [&](const shape& s, std::size_t bytes) {
    std::string text = s.header;
    while (text.size() + s.row.size() <= bytes) text += s.row;
    std::ofstream(file, std::ios::binary) << text;
    return static_cast<double>(text.size());
  };
  auto pool_peak = [&] {
    return added_peak([&] {
      const stimulus_list list = read_stimulus_list(file.string());
      volatile std::size_t rows = card_pool::of(list.table).size();
      (void)rows;
    });
  };
  for (const shape& s : shapes) {
    double bytes = list_of(s, size);
    const double small_pool = pool_peak() / bytes;
    const double cards = added_peak([&] {
                           const std::vector<card> all = read_stimulus_list(file.string()).cards();
                           volatile std::size_t rows = all.size();
                           (void)rows;
                         }) /
                         bytes;
    bytes = list_of(s, 8 * 1024 * 1024);
    const double large_pool = pool_peak() / bytes;
    std::printf("%-44s %15.1fx %15.1fx %15.1fx\n", s.name, small_pool, large_pool, cards);
  }
  fs::remove(file);
  return 0;
}
