// lemtaro-enhance: makes the band file of each take given, as the program's
// enhanced playback does, for researchers working outside the program.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/enhance/deepen.h"
#include "audio/take_path.h"
#include "audio/wav_file.h"

namespace {

constexpr const char* usage_text =
    "usage: lemtaro-enhance [options] TAKE.wav...\n"
    "\n"
    "Writes the band file of each take beside it (wav/0_L_5.wav gives\n"
    "wav/0_L_5_band.wav): \"Deepen band modulation\" over the take, levelled and\n"
    "saved as 16-bit PCM WAV at the take's rate.\n"
    "\n"
    "options:\n"
    "  -o OUT.wav               write the band file here (one take only)\n"
    "  --enhancement-db DB      enhancement (default 20)\n"
    "  --from HZ                lower edge of the enhanced band (default 3000)\n"
    "  --to HZ                  upper edge of the enhanced band (default 8000)\n"
    "  --slow HZ                slow modulation (default 3)\n"
    "  --fast HZ                fast modulation (default 30)\n"
    "  --smoothing HZ           band smoothing (default 100)\n"
    "  -h, --help               show this text\n";

/// A mistake on the command line: reported with the usage, exit status 2.
struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct options {
  lemtaro::deepen_settings settings;
  std::optional<std::string> out_path;
  std::vector<std::string> takes;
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
  bool only_takes = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_takes || arg.empty() || arg[0] != '-' || arg == "-") {
      o.takes.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_takes = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      continue;
    }
    // Every other option takes a value, as "--from 3000" or "--from=3000".
    std::string name = arg, value;
    bool has_value = false;
    if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    bool known = name == "-o";
    for (const numeric& n : numerics) known = known || name == n.name;
    if (!known) throw usage_error("unknown option " + name);
    if (!has_value) {
      if (i + 1 >= args.size()) throw usage_error(name + " needs a value");
      value = args[++i];
    }
    if (name == "-o") {
      o.out_path = value;
      continue;
    }
    for (const numeric& n : numerics) {
      if (name == n.name) o.settings.*n.field = parse_number(name, value);
    }
  }
  if (o.help) return o;
  if (o.takes.empty()) throw usage_error("no take given");
  if (o.out_path && o.takes.size() > 1) throw usage_error("-o works with one take only");
  try {
    lemtaro::check_deepen_settings(o.settings);
  } catch (const std::invalid_argument& e) {
    throw usage_error(e.what());
  }
  return o;
}

void enhance_take(const std::string& take, const std::string& band,
                  const lemtaro::deepen_settings& settings) {
  int rate = 0;
  std::vector<double> samples = lemtaro::read_wav_real(take, rate);
  std::vector<double> enhanced = lemtaro::enhance_for_band_file(samples, rate, settings);
  lemtaro::write_wav_pcm16(band, enhanced, rate);
}

int real_main(const std::vector<std::string>& args) {
  options o;
  try {
    o = parse_options(args);
  } catch (const usage_error& e) {
    std::cerr << "lemtaro-enhance: " << e.what() << "\n\n" << usage_text;
    return 2;
  }
  if (o.help) {
    std::cout << usage_text;
    return 0;
  }
  int failed = 0;
  for (const std::string& take : o.takes) {
    std::string band = o.out_path ? *o.out_path : lemtaro::band_path(take);
    try {
      enhance_take(take, band, o.settings);
      std::cout << take << " -> " << band << std::endl;
    } catch (const std::exception& e) {
      // File errors name the file already; others get the take's name.
      std::string message = e.what();
      if (message.find(take) == std::string::npos) message = take + ": " + message;
      std::cerr << "lemtaro-enhance: " << message << std::endl;
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return real_main(std::vector<std::string>(argv + 1, argv + argc));
}
