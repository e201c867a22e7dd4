// Any bytes as a kalvox command line: the input is split at zero bytes into
// arguments, the first naming the command, and parsed with that command's
// options; the values are then read as the commands read them. Bad input may
// only end in a CommandError (a one-line message), never in a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/channel_options.h"
#include "tools/cli_support.h"

namespace {

using kal::cli::OptionSpec;

struct CommandOptions {
  std::string command;
  std::vector<OptionSpec> specs;
};

// The option shapes kalvox's commands use: long names with short aliases,
// options with and without values.
const std::vector<CommandOptions>& commands() {
  static const std::vector<CommandOptions> table = {
      {"encode",
       {{"--output", "-o", true}, {"--rate", "-r", true}, {"--lead", "", true},
        {"--repeat", "", true}, {"--quiet", "-q", false}}},
      {"decode",
       {{"--movie", "", true}, {"--png", "", true}, {"--png-dir", "", true},
        {"--large", "", false}, {"--tune", "", true}, {"--balance", "", true},
        {"--half-pixel", "", true}, {"--saturation", "", true}, {"--contrast", "", true},
        {"--brightness", "", true}, {"--noise", "", true}, {"--hfilter", "", true},
        {"--vinterp", "", true}}},
      {"view",
       {{"--png-dir", "", true}, {"--average", "", true}, {"--brightness", "", true},
        {"--contrast", "", true}, {"--ticks", "", true}, {"--large", "", false},
        {"--format", "", true}}},
      {"testcard", {}},
      {"testpicture", {}},
      {"compare", {}},
      {"channel", kal::channelOptionSpecs()},
  };
  return table;
}

void readValues(const kal::cli::ParsedArgs& args, const std::vector<OptionSpec>& specs) {
  for (const OptionSpec& spec : specs) {
    (void)args.has(spec.name);
    (void)args.values(spec.name);
    if (!spec.takesValue) continue;
    try {
      (void)args.intValue(spec.name, 0, -1000000, 1000000);
    } catch (const kal::cli::CommandError&) {
    }
    try {
      (void)args.doubleValue(spec.name, 0.0, -1e9, 1e9);
    } catch (const kal::cli::CommandError&) {
    }
  }
  for (const std::string& p : args.positional) {
    try {
      (void)kal::cli::parseInt(p, p, -32768, 32767);
    } catch (const kal::cli::CommandError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  const std::vector<CommandOptions>& table = commands();
  const CommandOptions* chosen = &table.front();
  for (const CommandOptions& c : table) {
    if (words.front() == c.command) chosen = &c;
  }
  try {
    const kal::cli::ParsedArgs args = kal::cli::parseArgs(argc, argv.data(), chosen->specs);
    readValues(args, chosen->specs);
    if (chosen->command == "channel") {
      // The command's own reading of its options, then the check against
      // the input's rate.
      const kal::channel::ChannelSettings settings = kal::channelSettingsFromArgs(args);
      for (const int rate : {8000, 9600, 48000}) {
        try {
          kal::checkChannelSettingsForRate(settings, rate);
        } catch (const kal::cli::CommandError& e) {
          if (std::string(e.what()).empty()) std::abort();
        }
      }
    }
  } catch (const kal::cli::CommandError& e) {
    if (std::string(e.what()).empty()) std::abort();  // an error always says why
  }
  return 0;
}
