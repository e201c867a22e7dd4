#include "tools/cli_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kal::cli {

CommandError::CommandError(std::string subject, std::string reason)
    : std::runtime_error(subject.empty() ? reason : subject + ": " + reason),
      subject_(std::move(subject)),
      reason_(std::move(reason)) {}

void fail(std::string subject, std::string reason) {
  throw CommandError(std::move(subject), std::move(reason));
}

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
  try {
    return body();
  } catch (const CommandError& e) {
    return reportError(command, e.subject(), e.reason());
  } catch (const std::exception& e) {
    return reportError(command, {}, e.what());
  }
}

bool ParsedArgs::has(const std::string& name) const { return options.count(name) != 0; }

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
  auto it = options.find(name);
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

double ParsedArgs::doubleValue(const std::string& name, double fallback, double min,
                               double max) const {
  const auto text = value(name);
  if (!text) return fallback;
  const char* begin = text->c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  if (end == begin || *end != '\0' || errno != 0 || !(v >= min && v <= max)) {
    fail(name, "expects a number from " + std::to_string(min) + " to " + std::to_string(max) +
                   ", not '" + *text + "'");
  }
  return v;
}

long parseInt(std::string_view subject, std::string_view text, long min, long max) {
  long v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v < min ||
      v > max) {
    fail(std::string(subject), "expects a whole number from " + std::to_string(min) + " to " +
                                   std::to_string(max) + ", not '" + std::string(text) + "'");
  }
  return v;
}

ParsedArgs parseArgs(int argc, char** argv, const std::vector<OptionDef>& options) {
  ParsedArgs parsed;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.helpRequested = true;
      continue;
    }
    std::string key = arg;
    std::optional<std::string> inlineValue;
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
    if (def == options.end()) fail(key, "unknown option");
    auto& slot = parsed.options[def->name];
    if (!def->takesValue) {
      if (inlineValue) fail(key, "takes no value");
      slot.emplace_back();
      continue;
    }
    if (inlineValue) {
      slot.push_back(*inlineValue);
    } else if (i + 1 < argc) {
      slot.emplace_back(argv[++i]);
    } else {
      fail(key, "needs a value");
    }
  }
  return parsed;
}

namespace {

std::string errnoText(int err) { return std::strerror(err); }

mode_t currentUmask() {
  // The process umask can only be read by setting it; put it straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

AtomicOutputFile::AtomicOutputFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
  if (finalPath_.empty()) fail("(empty name)", "no output file name");
  const auto slash = finalPath_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : finalPath_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? finalPath_ : finalPath_.substr(slash + 1);
  if (base.empty()) fail(finalPath_, "is a folder, not a file name");
  std::string pattern = dir + "." + base + ".partial-XXXXXX";
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) fail(finalPath_, "cannot create: " + errnoText(errno));
  tempPath_ = pattern;
  // mkstemp makes the file private; give it the permissions a plain create would.
  ::fchmod(fd_, 0666 & ~currentUmask());
}

AtomicOutputFile::~AtomicOutputFile() { discard(); }

void AtomicOutputFile::write(const void* data, std::size_t size) {
  if (done_ || fd_ < 0) fail(finalPath_, "output already closed");
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(finalPath_, "cannot write: " + errnoText(errno));
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void AtomicOutputFile::commit() {
  if (done_) fail(finalPath_, "output already closed");
  if (fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    if (::fsync(fd) != 0 && errno != EINVAL) {
      const int err = errno;
      ::close(fd);
      fail(finalPath_, "cannot write: " + errnoText(err));
    }
    if (::close(fd) != 0) fail(finalPath_, "cannot write: " + errnoText(errno));
  }
  struct stat st {};
  if (::stat(finalPath_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fail(finalPath_, "is a folder, not a file name");
  }
  if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    fail(finalPath_, "cannot create: " + errnoText(errno));
  }
  done_ = true;
}

void AtomicOutputFile::discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!done_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
  done_ = true;
}

void writeImage(const QImage& image, const std::string& path) {
  const auto dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const char* format = nullptr;
  if (ext == "png") format = "PNG";
  else if (ext == "ppm") format = "PPM";
  else if (ext == "bmp") format = "BMP";
  if (!format) fail(path, "unknown picture type (use .png, .ppm or .bmp)");
  if (image.isNull()) fail(path, "no picture to write");
  AtomicOutputFile out(path);
  if (!image.save(QString::fromStdString(out.tempPath()), format)) {
    fail(path, "cannot write the picture");
  }
  out.commit();
}

namespace {

// Keeps Qt's note about a missing XDG_RUNTIME_DIR (usual on servers and in
// CI, harmless here) out of the command's one-line output; the rest passes.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

OffscreenGui::OffscreenGui() {
  if (QCoreApplication::instance()) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(quietMessages);
  app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

OffscreenGui::~OffscreenGui() = default;

}  // namespace kal::cli
