// The options each kalvox command accepts, in one table, so that the commands
// and the command-line fuzzer parse with the same definitions.
#pragma once

#include <string>
#include <vector>

#include "tools/cli_support.h"

namespace kal {

struct CommandOptions {
  std::string command;  // "encode", "decode", "view", "testcard", ...
  std::vector<cli::OptionDef> options;
};

// Every command with its options, in the order of kalvox's usage text.
const std::vector<CommandOptions>& commandOptionTables();

// The options of one command; empty for a name that is not a command.
const std::vector<cli::OptionDef>& optionsOf(const std::string& command);

}  // namespace kal
