// lemtaro-enhance: makes the band file of each take given, as the program's
// enhanced playback does, for researchers working outside the program.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/enhance_command_line.h"
#include "audio/band_file.h"
#include "audio/enhance/deepen.h"
#include "audio/enhance/memory_budget.h"
#include "audio/enhance_batch.h"
#include "audio/take_inputs.h"
#include "audio/take_order.h"
#include "audio/wav_file.h"
#include "core/message.h"

namespace {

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
    // A take is one channel; a file of more is some other recording, which
    // a mix or its first channel alone would misrepresent.
    if (length.channels != 1)
      return {true, lemtaro::english(lemtaro::message(lemtaro::message_id::take_not_one_channel,
                                                      {take, std::to_string(length.channels)}))};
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
  ~progress_line() { clear(); }
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;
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
  lemtaro::enhance_command_line o;
  std::vector<lemtaro::take_input> inputs;
  try {
    o = lemtaro::parse_enhance_command_line(args, std::thread::hardware_concurrency());
    if (o.help) {
      std::cout << lemtaro::enhance_usage_text();
      return 0;
    }
    inputs = lemtaro::collect_inputs(o.inputs);
    if (inputs.empty()) {
      std::cerr << "lemtaro-enhance: nothing done: no takes in the folders given\n";
      return 2;
    }
    inputs = lemtaro::in_natural_order(std::move(inputs), o.shard);
    std::size_t takes = 0;
    for (const auto& input : inputs) takes += is_take(input);
    if (o.out_path && takes != 1) throw lemtaro::usage_error("-o works with one take only");
  } catch (const lemtaro::usage_error& e) {
    // One line, not the whole help again.
    std::cerr << "lemtaro-enhance: " << e.what() << " (see lemtaro-enhance --help)\n";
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
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // What no step above reports itself (a take's own failures are lines of
  // their own) ends the run here, named, with the band files written so far.
  try {
    return real_main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& failure) {
    std::cerr << "lemtaro-enhance: " << failure.what() << std::endl;
  } catch (...) {
    std::cerr << "lemtaro-enhance: unknown failure" << std::endl;
  }
  return 1;
}
