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
#include "tools/command_options.h"

namespace {

using kal::cli::OptionDef;

void readValues(const kal::cli::ParsedArgs& args, const std::vector<OptionDef>& options) {
  for (const OptionDef& option : options) {
    (void)args.has(option.name);
    (void)args.values(option.name);
    if (!option.takesValue) continue;
    try {
      (void)args.intValue(option.name, 0, -1000000, 1000000);
    } catch (const kal::cli::CommandError&) {
    }
    try {
      (void)args.doubleValue(option.name, 0.0, -1e9, 1e9);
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

  // The first word names the command; anything else parses as the first command.
  const std::vector<kal::CommandOptions>& tables = kal::commandOptionTables();
  const kal::CommandOptions* chosen = &tables.front();
  for (const kal::CommandOptions& c : tables) {
    if (words.front() == c.command) chosen = &c;
  }
  try {
    const kal::cli::ParsedArgs args = kal::cli::parseArgs(argc, argv.data(), chosen->options);
    readValues(args, chosen->options);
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
