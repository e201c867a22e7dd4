// Small helpers shared by the kalvox commands: option parsing, one-line errors
// with exit status 2, output files that appear whole or not at all, and
// stopping cleanly on SIGINT, SIGTERM, SIGHUP. Nothing here needs Qt: pictures
// are written by cli_images.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kal {
class AtomicOutput;
}

namespace kal::cli {

// Exit status of a command that was given bad input (unreadable file, bad
// option, unwritable output).
inline constexpr int kBadInputStatus = 2;

// Bad input. `subject` is what the error is about (a file name, an option);
// it may be empty. Shown as "kalvox <cmd>: <subject>: <reason>".
class CommandError : public std::runtime_error {
 public:
  CommandError(std::string subject, std::string reason);
  const std::string& subject() const { return subject_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string subject_;
  std::string reason_;
};

[[noreturn]] void fail(std::string subject, std::string reason);

// Writes "kalvox <command>: <subject>: <reason>" (one line) to stderr and
// returns kBadInputStatus.
int reportError(std::string_view command, std::string_view subject, std::string_view reason);

// Runs `body` and turns a CommandError (or any other std::exception) escaping
// it into the one-line message and exit status 2. While it runs, SIGINT,
// SIGTERM and SIGHUP only mark the run as stopped; the body's next
// checkStopped() unwinds it, so every unfinished output is removed, and the
// process then ends by that signal.
int runCommand(std::string_view command, const std::function<int()>& body);

// Throws when a stop signal has arrived (see runCommand); called between the
// steps of long work.
void checkStopped();

// Refuses an output that is the same file as an input, by whatever name, link
// or hard link; called before anything is written.
void refuseSameFile(const std::string& output, const std::string& input);

// One option a command accepts: "--rate" with an optional short alias "-r".
struct OptionDef {
  std::string name;
  std::string alias;  // empty when there is none
  bool takesValue = false;
};

// The parsed command line. Options are keyed by their long name. An option
// given twice is an error.
class ParsedArgs {
 public:
  std::vector<std::string> positional;
  bool helpRequested = false;

  bool has(const std::string& name) const;
  // Last value given, if any.
  std::optional<std::string> value(const std::string& name) const;
  std::vector<std::string> values(const std::string& name) const;
  // Whole number within [min, max]; `fallback` when the option is absent.
  long intValue(const std::string& name, long fallback, long min, long max) const;
  // Real number within [min, max]; `fallback` when the option is absent.
  double doubleValue(const std::string& name, double fallback, double min, double max) const;

  std::map<std::string, std::vector<std::string>> options;
};

// Parses argv[1..argc-1] (argv[0] is the command name). Accepts "--name value",
// "--name=value", "-n value"; "--" ends the options; "--help" and "-h" set
// helpRequested. Throws CommandError for an unknown option, a missing value or
// an option given twice.
ParsedArgs parseArgs(int argc, char** argv, const std::vector<OptionDef>& options);

// Parses a whole number in [min, max], strictly (plain decimal digits);
// `subject` names it in the error.
long parseInt(std::string_view subject, std::string_view text, long min, long max);

// An output file that appears at its final path only when commit() succeeds:
// AtomicOutput with its errors as CommandError(finalPath, reason).
class AtomicOutputFile {
 public:
  // Creates the temporary file; throws CommandError(finalPath, reason) when the
  // path may not be replaced or the folder cannot take it.
  explicit AtomicOutputFile(std::string finalPath);
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  const std::string& finalPath() const { return finalPath_; }
  // Path of the temporary file, for libraries that open files by name.
  const std::string& tempPath() const;
  // Open descriptor of the temporary file (closed by commit or discard).
  int fd() const;

  // Writes all of `data` to the temporary file; throws on failure.
  void write(const void* data, std::size_t size);
  // Flushes, closes and renames the temporary file over the final path.
  void commit();
  // Removes the temporary file; called by the destructor if not committed.
  void discard() noexcept;

 private:
  std::string finalPath_;
  std::unique_ptr<AtomicOutput> out_;
};

}  // namespace kal::cli
