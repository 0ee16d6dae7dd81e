// lemtaro-enhance: makes the band file of each take given, as the program's
// enhanced playback does, for researchers working outside the program.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/band_file.h"
#include "audio/enhance/deepen.h"
#include "audio/enhance/memory_budget.h"
#include "audio/enhance_batch.h"
#include "audio/take_inputs.h"
#include "audio/take_order.h"
#include "audio/wav_file.h"

namespace {

constexpr const char* USAGE_TEXT =
    "usage: lemtaro-enhance [options] TAKE.wav|FOLDER...\n"
    "\n"
    "Writes the band file of each take beside it (wav/0_L_5.wav gives\n"
    "wav/0_L_5_band.wav): \"Deepen band modulation\" over the take, levelled and\n"
    "saved as 16-bit PCM WAV at the take's rate. A folder stands for the takes\n"
    "(*.wav) in it and below it, in the order of their paths; band files\n"
    "(*_band.wav) are never taken as takes, and one named on the command line\n"
    "is skipped with a line saying so; a folder or file that cannot be read\n"
    "gets a line of its own. Several takes are enhanced at once, and their\n"
    "lines come in the order of the takes.\n"
    "\n"
    "Nothing is done when a band file would write over a take (-o naming a\n"
    "take, or a link to one), over any file that is not a band file made by\n"
    "lemtaro (it may be a take), or when two takes would write the same band\n"
    "file. A take whose enhanced band starts at or above its Nyquist frequency\n"
    "(half its rate) is not enhanced. The exit status is 0 when every take was\n"
    "enhanced, 1 when some were not or something could not be read, and 2\n"
    "when nothing was done.\n"
    "\n"
    "options:\n"
    "  -o OUT.wav               write the band file here (one take only)\n"
    "  -j N, --jobs N           enhance N takes at once (default: one for each core);\n"
    "                           fewer takes share the N among them, up to the\n"
    "                           number of cores each\n"
    "  --enhancement-db DB      enhancement (default 20)\n"
    "  --from HZ                lower edge of the enhanced band (default 3000)\n"
    "  --to HZ                  upper edge of the enhanced band (default 8000)\n"
    "  --slow HZ                slow modulation (default 3)\n"
    "  --fast HZ                fast modulation (default 30)\n"
    "  --smoothing HZ           band smoothing (default 100)\n"
    "  --shard K/N              only every N-th take in natural order (S01_L_2 before\n"
    "                           S01_L_10), starting at the K-th, so that N runs\n"
    "                           share a corpus\n"
    "  -h, --help               show this text\n";

/// A mistake on the command line: reported with the usage, exit status 2.
struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A --shard that is not K/N: reported in one line, exit status 2.
struct shard_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct options {
  lemtaro::deepen_settings settings;
  std::optional<std::string> out_path;
  std::vector<std::string> inputs;
  std::optional<lemtaro::take_shard> shard;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  bool help = false;
};

double parse_number(const std::string& option, const std::string& text) {
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE ||
      !std::isfinite(value)) {
    throw usage_error(option + " needs a number, not \"" + text + "\"");
  }
  return value;
}

unsigned parse_jobs(const std::string& option, const std::string& text) {
  const double value = parse_number(option, text);
  if (value < 1 || value > 1024 || value != std::floor(value))
    throw usage_error(option + " needs a whole number from 1 to 1024, not \"" + text + "\"");
  return static_cast<unsigned>(value);
}

options parse_options(const std::vector<std::string>& args) {
  options o;
  struct numeric {
    const char* name;
    double lemtaro::deepen_settings::*field;
  };
  const numeric numerics[] = {
      {"--enhancement-db", &lemtaro::deepen_settings::enhancement_db},
      {"--from", &lemtaro::deepen_settings::from_hz},
      {"--to", &lemtaro::deepen_settings::to_hz},
      {"--slow", &lemtaro::deepen_settings::slow_modulation_hz},
      {"--fast", &lemtaro::deepen_settings::fast_modulation_hz},
      {"--smoothing", &lemtaro::deepen_settings::band_smoothing_hz},
  };
  bool only_inputs = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_inputs || arg.empty() || arg[0] != '-' || arg == "-") {
      o.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_inputs = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      continue;
    }
    // Every other option takes a value, as "--from 3000", "--from=3000" or "-j2".
    std::string name = arg, value;
    bool has_value = false;
    if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    } else if (arg.size() > 2 && arg[1] != '-' && (arg[1] == 'j' || arg[1] == 'o')) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
      has_value = true;
    }
    bool known = name == "-o" || name == "-j" || name == "--jobs" || name == "--shard";
    for (const numeric& n : numerics) known = known || name == n.name;
    if (!known) throw usage_error("unknown option " + name);
    if (!has_value) {
      if (i + 1 >= args.size()) throw usage_error(name + " needs a value");
      value = args[++i];
    }
    if (name == "-o") {
      o.out_path = value;
    } else if (name == "-j" || name == "--jobs") {
      o.jobs = parse_jobs(name, value);
    } else if (name == "--shard") {
      try {
        o.shard = lemtaro::parse_shard(value);
      } catch (const std::invalid_argument& e) {
        throw shard_error(e.what());
      }
    }
    for (const numeric& n : numerics) {
      if (name == n.name) o.settings.*n.field = parse_number(name, value);
    }
  }
  if (o.help) return o;
  if (o.inputs.empty()) throw usage_error("no take given");
  try {
    lemtaro::check_deepen_settings(o.settings);
  } catch (const std::invalid_argument& e) {
    throw usage_error(e.what());
  }
  return o;
}

bool is_take(const lemtaro::take_input& input) { return !input.skipped && !input.unreadable; }

/// What became of one input: a line for the output or one for errors.
struct outcome {
  bool failed = false;
  std::string line;
};

outcome enhance_take(const std::string& take, const std::string& band,
                     const lemtaro::deepen_settings& settings, unsigned engine_threads) {
  try {
    const lemtaro::wav_length length = lemtaro::read_wav_length(take);
    if (auto why = lemtaro::enhance::band_beyond_nyquist(settings, length.rate))
      return {true, take + ": " + *why};
    // Files enhanced side by side are checked against the memory left beside
    // one another, for the whole of their work: the file read, the engine's
    // arrays and the enhanced copy.
    const std::uint64_t samples_in_file = std::uint64_t{length.frames} * length.channels;
    const lemtaro::enhance::memory_share share(
        lemtaro::memory_to_deepen(length.frames, length.rate, settings, engine_threads) +
            sizeof(double) * (samples_in_file + length.frames),
        static_cast<double>(length.frames) / length.rate, length.rate);
    int rate = 0;
    std::vector<double> samples = lemtaro::read_wav_real(take, rate);
    std::vector<double> enhanced =
        lemtaro::enhance_for_band_file(samples, rate, settings, engine_threads);
    samples = {};  // the take's memory back before the file is written
    lemtaro::write_band_file(take, band, enhanced, rate);
    return {false, take + " -> " + band};
  } catch (const std::exception& e) {
    // File errors name the file already; others get the take's name.
    std::string message = e.what();
    if (message.find(take) == std::string::npos) message = take + ": " + message;
    return {true, message};
  }
}

/// "lemtaro-enhance: 12 of 200 takes done" over and over on one line, while
/// standard error is a terminal and the work has taken a second or more.
class progress_line {
 public:
  explicit progress_line(std::size_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
  void update(std::size_t done) {
    if (!shown_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1)) return;
    if (done < total_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    std::cerr << "\rlemtaro-enhance: " << done << " of " << total_ << " takes done\033[K"
              << std::flush;
    visible_ = true;
  }
  /// Clears the line before another line is written.
  void clear() {
    if (visible_) std::cerr << "\r\033[K" << std::flush;
    visible_ = false;
  }

 private:
  std::size_t total_;
  bool shown_, visible_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

int real_main(const std::vector<std::string>& args) {
  options o;
  std::vector<lemtaro::take_input> inputs;
  try {
    o = parse_options(args);
    if (o.help) {
      std::cout << USAGE_TEXT;
      return 0;
    }
    inputs = lemtaro::collect_inputs(o.inputs);
    if (inputs.empty()) {
      std::cerr << "lemtaro-enhance: nothing done: no takes in the folders given\n";
      return 2;
    }
    inputs = in_natural_order(std::move(inputs), o.shard);
    std::size_t takes = 0;
    for (const auto& input : inputs) takes += is_take(input);
    if (o.out_path && takes != 1) throw usage_error("-o works with one take only");
  } catch (const usage_error& e) {
    std::cerr << "lemtaro-enhance: " << e.what() << "\n\n" << USAGE_TEXT;
    return 2;
  } catch (const shard_error& e) {
    std::cerr << "lemtaro-enhance: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "lemtaro-enhance: " << e.what() << "\n";
    return 2;
  }

  std::vector<std::string> takes;
  for (const auto& input : inputs)
    if (is_take(input)) takes.push_back(input.take);
  std::vector<std::string> bands;
  try {
    bands = lemtaro::enhance::band_files_for(takes, o.out_path);
  } catch (const lemtaro::enhance::batch_refusal& e) {
    std::cerr << "lemtaro-enhance: nothing done: " << e.what() << "\n";
    return 2;
  }

  const lemtaro::enhance::job_plan plan = lemtaro::enhance::plan_jobs(
      o.jobs, takes.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<outcome> outcomes(inputs.size());
  std::vector<std::size_t> band_of(inputs.size());
  for (std::size_t i = 0, t = 0; i < inputs.size(); ++i) {
    if (inputs[i].skipped)
      outcomes[i] = {false, "skipped " + inputs[i].take + ": " + *inputs[i].skipped};
    else if (inputs[i].unreadable)
      outcomes[i] = {true, *inputs[i].unreadable};
    else
      band_of[i] = t++;
  }
  progress_line progress(inputs.size());
  int failed = 0;
  lemtaro::enhance::run_in_order(
      inputs.size(), plan.takes_at_once,
      [&](std::size_t i) {
        if (is_take(inputs[i]))
          outcomes[i] =
              enhance_take(inputs[i].take, bands[band_of[i]], o.settings, plan.threads_per_take);
      },
      [&](std::size_t i) {
        progress.clear();
        if (outcomes[i].failed) {
          std::cerr << "lemtaro-enhance: " << outcomes[i].line << std::endl;
          ++failed;
        } else {
          std::cout << outcomes[i].line << std::endl;
        }
      },
      [&](std::size_t done) { progress.update(done); });
  progress.clear();
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return real_main(std::vector<std::string>(argv + 1, argv + argc));
}
