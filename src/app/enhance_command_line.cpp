#include "app/enhance_command_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "audio/take_order.h"

namespace lemtaro {
namespace {

constexpr const char* USAGE_TEXT =
    "usage: lemtaro-enhance [options] TAKE.wav|FOLDER...\n"
    "\n"
    "Writes the band file of each take beside it (wav/0_L_5.wav gives\n"
    "wav/0_L_5_band.wav): \"Deepen band modulation\" over the take, levelled and\n"
    "saved as 16-bit PCM WAV at the take's rate. A folder stands for the takes\n"
    "(*.wav) in it and below it, in natural order (S01_L_2 before S01_L_10); band files\n"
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
    "  --shard K/N              only every N-th take in natural order, starting\n"
    "                           at the K-th, so that N runs share a corpus\n"
    "  -h, --help               show this text\n";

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

}  // namespace

enhance_command_line parse_enhance_command_line(const std::vector<std::string>& args,
                                                unsigned cores) {
  enhance_command_line o;
  o.jobs = std::max(1u, cores);
  struct numeric {
    const char* name;
    double deepen_settings::*field;
  };
  const numeric numerics[] = {
      {"--enhancement-db", &deepen_settings::enhancement_db},
      {"--from", &deepen_settings::from_hz},
      {"--to", &deepen_settings::to_hz},
      {"--slow", &deepen_settings::slow_modulation_hz},
      {"--fast", &deepen_settings::fast_modulation_hz},
      {"--smoothing", &deepen_settings::band_smoothing_hz},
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
    } else if (name == "--shard") {
      try {
        o.shard = parse_shard(value);
      } catch (const std::invalid_argument& e) {
        throw usage_error(message(e.what()));
      }
    } else if (name == "-j" || name == "--jobs") {
      o.jobs = parse_jobs(name, value);
    }
    for (const numeric& n : numerics) {
      if (name == n.name) o.settings.*n.field = parse_number(name, value);
    }
  }
  if (o.help) return o;
  if (o.inputs.empty()) throw usage_error("no take given");
  try {
    check_deepen_settings(o.settings);
  } catch (const std::invalid_argument& e) {
    throw usage_error(e.what());
  }
  return o;
}

std::string enhance_usage_text() { return USAGE_TEXT; }

}  // namespace lemtaro
