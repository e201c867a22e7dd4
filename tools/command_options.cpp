/*
 * Holds every command's option table and looks one up by name. Both functions keep their vectors
 * in static locals built on first call, so the returned references stay valid for the whole run.
 */
#include "tools/command_options.h"

#include "tools/channel_options.h"

namespace kal {

const std::vector<CommandOptions>& commandOptionTables() {
  // An empty table means parseArgs refuses every option for that command as unknown; only --help,
  // -h and positional words get through.
  static const std::vector<CommandOptions> tables = {
      {"encode", {{"--output", "-o", true}, {"--rate", "", true}, {"--lead", "", true}, {"--repeat", "", true}}},
      {"decode",
       {{"--movie", "", true},
        {"--png", "", true},
        {"--png-dir", "", true},
        {"--large", "", false},
        {"--tune", "", true},
        {"--balance", "", true},
        {"--half-pixel", "", true},
        {"--saturation", "", true},
        {"--contrast", "", true},
        {"--brightness", "", true},
        {"--noise", "", true},
        {"--hfilter", "", true},
        {"--vinterp", "", true},
        {"--auto-tune", "", false},
        {"--pictures", "", true},
        {"--raw-rate", "", true},
        {"--force", "", false}}},
      {"view",
       {{"--png-dir", "", true},
        {"--average", "", true},
        {"--brightness", "", true},
        {"--contrast", "", true},
        {"--ticks", "", true},
        {"--large", "", false},
        {"--format", "", true},
        {"--video", "", true},
        {"--period", "", true},
        {"--force", "", false}}},
      {"testcard", {}},
      {"testpicture", {}},
      {"compare", {}},
      {"channel", channelOptionDefs()},
      {"send",
       {{"--device", "", true},
        {"--key", "", true},
        {"--repeat", "", true},
        {"--lead", "", true},
        {"--key-lead", "", true},
        {"--tail", "", true}}},
      {"devices", {}},
  };
  return tables;
}

const std::vector<cli::OptionDef>& optionsOf(const std::string& command) {
  // The empty vector is static, so the reference returned for an unknown name stays valid.
  static const std::vector<cli::OptionDef> none;
  for (const CommandOptions& c : commandOptionTables()) {
    // The first entry with a matching name wins.
    if (c.command == command) return c.options;
  }
  return none;
}

}  // namespace kal
