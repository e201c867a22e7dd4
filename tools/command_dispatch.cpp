/*
 * Finds a command by name and either runs it in this process or replaces the process with the
 * helper program that has it. runCommandByName decides beforehand from run, helper and
 * needsHelper, and also catches HandToHelper thrown by a running command. Either way,
 * executeHelper execs the helper with the unchanged argv, or exits with status 2 if it cannot.
 */
#include "tools/command_dispatch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace kal {

namespace {

[[noreturn]] void executeHelper(const Command& command, char** argv) {
  const std::string path = helperPath(command.helper);
  if (!path.empty()) ::execv(path.c_str(), argv);
  // execv returns only on failure. An unknown path is reported as ENOENT.
  const int error = path.empty() ? ENOENT : errno;
  std::fprintf(stderr, "kalvox %.*s: cannot run the helper program %s: %s (Kalvox is not completely installed)\n",
               static_cast<int>(command.name.size()), command.name.data(), path.empty() ? command.helper : path.c_str(),
               std::strerror(error));
  std::fflush(stderr);
  ::_exit(2);
}

}  // namespace

std::string helperPath(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) return {};
  // For an executable at /usr/bin/kalvox, the helper is found under /usr/KAL_HELPER_DIR/name.
  return (self.parent_path().parent_path() / KAL_HELPER_DIR / name).string();
}

int runCommandByName(std::span<const Command> commands, int argc, char** argv) {
  const std::string_view name = argv[1];
  for (const Command& c : commands) {
    if (name != c.name) continue;
    // The helper runs when the command has no local run, or when needsHelper says this command
    // line needs it.
    const bool useHelper =
        c.helper != nullptr && (c.run == nullptr || (c.needsHelper != nullptr && c.needsHelper(argc - 1, argv + 1)));
    if (useHelper) executeHelper(c, argv);
    try {
      return c.run(argc - 1, argv + 1);
    } catch (const HandToHelper&) {
      if (c.helper == nullptr) throw;
      // Output buffered so far is flushed, since execv replaces the process image and its stdio
      // buffers.
      std::fflush(nullptr);
      executeHelper(c, argv);
    }
  }
  // -1 is never a command's status, so helperMain can tell that no name matched.
  return -1;
}

int helperMain(const char* program, std::span<const Command> commands, int argc, char** argv) {
  if (argc >= 2) {
    const int status = runCommandByName(commands, argc, argv);
    if (status >= 0) return status;
  }
  std::fprintf(stderr, "%s: runs commands for kalvox (kalvox --help)\n", program);
  return 2;
}

}  // namespace kal
