// Running a kalvox command by name. kalvox runs the commands that need no
// window toolkit, FFmpeg or hamlib itself and hands every other one to a
// helper program that links them (kalvox-pictures, kalvox-video,
// kalvox-radio), installed in lib/kalvox beside the folder of kalvox. The
// helper replaces the kalvox process (same process, arguments, standard
// streams and exit status), so that plain commands such as decode never load
// those libraries.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kal {

struct Command {
  std::string_view name;
  int (*run)(int argc, char** argv);  // in this program; nullptr: only in `helper`
  const char* helper = nullptr;       // the helper program that has the command, if any
  // With both `run` and `helper`: whether this run of the command needs the
  // helper (given the command's argv); nullptr: never. A command may still
  // hand itself over once running (HandToHelper).
  bool (*needsHelper)(int argc, char** argv) = nullptr;
};

// Thrown by a command running in this program to hand the whole command to
// its helper instead, before the command has written anything (kalvox's
// encode, given a picture only Qt reads). Not a std::exception, so that
// cli::runCommand lets it through.
struct HandToHelper {};

// Runs argv[1] from `commands` with argv + 1: in this program, or by executing
// its helper with the same argv. Returns the exit status; -1 when argv[1] is
// no command of `commands`.
int runCommandByName(std::span<const Command> commands, int argc, char** argv);

// The main of a helper program: runs argv[1] from `commands`; any other
// argv[1] is an error naming `program`.
int helperMain(const char* program, std::span<const Command> commands, int argc, char** argv);

// The path of helper program `name`: <folder of this program>/../lib/kalvox/NAME.
// Empty when this program's own path is unknown.
std::string helperPath(std::string_view name);

}  // namespace kal
