/*
 * Holds the shared command-line plumbing: option parsing into ParsedArgs, typed lookups with range
 * checks, one-line error reports, stop signals, and a wrapper that turns AtomicOutput errors into
 * CommandError. runCommand installs the signal handlers, runs the body and maps what escapes it. A
 * CommandError or other std::exception becomes one stderr line and status 2. Stopped, thrown by
 * checkStopped after a handler has recorded a signal, unwinds the body; the process then ends by
 * that signal. Errors below go through fail, so they reach runCommand with their subject.
 */
#include "tools/cli_support.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/atomic_output.h"
#include "platform/files/file_checks.h"
#include "platform/options/strict_number.h"

namespace kal::cli {

namespace {

// The stop signal that arrived, 0 while none has. Written only by the signal
// handler; a signal handler can reach nothing but a global.
volatile std::sig_atomic_t stopSignal = 0;

// A later signal overwrites an earlier one, so the last one to arrive decides how the process
// ends.
void noteStopSignal(int signal) { stopSignal = signal; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Thrown by checkStopped(); not a std::exception, so that only runCommand
// catches it.
struct Stopped {
  int signal;
};

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  // Interrupted reads and writes go on; the work stops at its next step.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) {
    struct sigaction old {};
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

// Ends the process by `signal` itself, so the caller sees how it ended.
[[noreturn]] void endBySignal(int signal) {
  // Buffered stdio output, including the stopped message, is flushed first; ending by the signal's
  // default action would drop it.
  std::fflush(nullptr);
  // The default action is restored so that raise ends the process instead of only being recorded
  // again.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  // This is reached only if the process outlives raise. It follows the shell convention: SIGINT
  // (2) gives 130.
  std::_Exit(128 + signal);
}

}  // namespace

// With an empty subject, what() is the reason alone, without a leading ": ".
CommandError::CommandError(std::string subject, std::string reason)
    : std::runtime_error(subject.empty() ? reason : subject + ": " + reason),
      subject_(std::move(subject)),
      reason_(std::move(reason)) {}

void fail(std::string subject, std::string reason) { throw CommandError(std::move(subject), std::move(reason)); }

int reportError(std::string_view command, std::string_view subject, std::string_view reason) {
  std::string line = "kalvox ";
  line += command;
  line += ": ";
  if (!subject.empty()) {
    line += subject;
    line += ": ";
  }
  line += reason;
  // Keep it to one line whatever the reason text holds.
  std::replace(line.begin(), line.end(), '\n', ' ');
  line += '\n';
  std::fputs(line.c_str(), stderr);
  return kBadInputStatus;
}

int runCommand(std::string_view command, const std::function<int()>& body) {
  installStopHandlers();
  // Only assignments inside the try change this status.
  int status = kBadInputStatus;
  try {
    status = body();
  } catch (const Stopped& s) {
    // Unwinding has removed this run's unfinished outputs.
    reportError(command, {}, std::string("stopped by ") + ::strsignal(s.signal) + "; unfinished outputs removed");
    endBySignal(s.signal);
  } catch (const CommandError& e) {
    status = reportError(command, e.subject(), e.reason());
  } catch (const std::exception& e) {
    status = reportError(command, {}, e.what());
  }
  return status;
}

void checkStopped() {
  if (stopSignal != 0) throw Stopped{stopSignal};
}

void refuseSameFile(const std::string& output, const std::string& input) {
  if (sameFile(output, input)) fail(output, "is the same file as the input " + input + ": not overwritten");
}

bool ParsedArgs::has(const std::string& name) const { return options.count(name) != 0; }

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
  auto it = options.find(name);
  // A flag such as --large is stored as one empty string, so value() gives "" for it rather than
  // nullopt; use has() for flags.
  if (it == options.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> ParsedArgs::values(const std::string& name) const {
  auto it = options.find(name);
  return it == options.end() ? std::vector<std::string>{} : it->second;
}

long ParsedArgs::intValue(const std::string& name, long fallback, long min, long max) const {
  const auto text = value(name);
  return text ? parseInt(name, *text, min, max) : fallback;
}

double ParsedArgs::doubleValue(const std::string& name, double fallback, double min, double max) const {
  const auto text = value(name);
  if (!text) return fallback;
  // An empty optional means the text was not a number within [min, max]; the message then says
  // which was expected.
  const auto v = parseRealNumber(*text, min, max);
  if (!v) fail(name, realNumberExpected(*text, min, max));
  return *v;
}

long parseInt(std::string_view subject, std::string_view text, long min, long max) {
  const auto v = parseWholeNumber(text, min, max);
  if (!v) fail(std::string(subject), wholeNumberExpected(text, min, max));
  return *v;
}

ParsedArgs parseArgs(int argc, char** argv, const std::vector<OptionDef>& options) {
  ParsedArgs parsed;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Anything shorter than two characters, including a lone "-", counts as positional, as does
    // everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help is recorded and parsing continues, so an unknown option later on the line still throws.
    if (arg == "--help" || arg == "-h") {
      parsed.helpRequested = true;
      continue;
    }
    std::string key = arg;
    std::optional<std::string> inlineValue;
    // Only long forms split at '=': "-o=x" is looked up whole and refused as unknown.
    if (arg.rfind("--", 0) == 0) {
      const auto eq = arg.find('=');
      if (eq != std::string::npos) {
        key = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    const auto def = std::find_if(options.begin(), options.end(), [&](const OptionDef& o) {
      return o.name == key || (!o.alias.empty() && o.alias == key);
    });
    // The error names the option as typed, so an unknown alias is reported as the alias.
    if (def == options.end()) fail(key, "unknown option");
    // Values are keyed by the long name, so "-o a --output b" is caught as given twice.
    auto& slot = parsed.options[def->name];
    if (!slot.empty()) fail(key, "given more than once");
    if (!def->takesValue) {
      if (inlineValue) fail(key, "takes no value");
      // The one empty entry is what has() and the duplicate check see.
      slot.emplace_back();
      continue;
    }
    if (inlineValue) {
      slot.push_back(*inlineValue);
    } else if (i + 1 < argc) {
      // The next word is taken even when it starts with '-', so "--shift -5" works.
      slot.emplace_back(argv[++i]);
    } else {
      fail(key, "needs a value");
    }
  }
  return parsed;
}

AtomicOutputFile::AtomicOutputFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
  try {
    out_ = std::make_unique<AtomicOutput>(finalPath_);
  } catch (const OutputFileError& e) {
    // An empty path is shown as "(empty name)", so the message still has a subject.
    fail(finalPath_.empty() ? "(empty name)" : finalPath_, e.what());
  }
}

AtomicOutputFile::~AtomicOutputFile() = default;

// out_ is always set here: the constructor either creates it or throws.
const std::string& AtomicOutputFile::tempPath() const { return out_->tempPath(); }

int AtomicOutputFile::fd() const { return out_->fd(); }

void AtomicOutputFile::write(const void* data, std::size_t size) {
  try {
    out_->write(data, size);
  } catch (const OutputFileError& e) {
    fail(finalPath_, e.what());
  }
}

void AtomicOutputFile::commit() {
  try {
    out_->commit();
  } catch (const OutputFileError& e) {
    fail(finalPath_, e.what());
  }
}

void AtomicOutputFile::discard() noexcept { out_->discard(); }

}  // namespace kal::cli
