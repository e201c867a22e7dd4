// kalvox: the command-line tool. Each subcommand lives in its own file; those
// that need Qt, FFmpeg or hamlib run in a helper program (command_dispatch.h).
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/startup/version_line.h"
#include "tools/command_dispatch.h"
#include "tools/commands.h"

namespace {

// Writes the command summary to `out`: standard error when kalvox is misused, and standard output
// when help is asked for.
void usage(std::FILE* out) {
  std::fputs(
      "usage: kalvox COMMAND [ARGS]\n"
      "  encode PICTURE... -o OUT.wav   pictures to a picture signal file\n"
      "  decode IN.wav [OPTIONS]        a recording to pictures and a movie file\n"
      "  view IN.49 --png-dir DIR       a movie file to pictures\n"
      "  testcard OUT.png               the built-in test card\n"
      "  testpicture NAME OUT.png       a picture for measuring reception\n"
      "  channel IN.wav OUT.wav ...     a simulated radio channel: shift, noise, fading\n"
      "  compare SENT.png RECEIVED.png  luma correlation and colour errors\n"
      "  send PICTURE... [--key METHOD] pictures through a sound output, the radio keyed\n"
      "  devices                        the sound outputs and inputs\n"
      "Run 'kalvox COMMAND --help' for the options of one command;\n"
      "'kalvox --version' shows the version.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  // Without a command, kalvox prints the summary to standard error and exits with status 2, the
  // same as for an unknown command.
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  const std::string_view command = argv[1];
  // Only the first argument is checked, so these help forms never reach the command table.
  if (command == "--help" || command == "-h" || command == "help") {
    usage(stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("%s\n", kal::versionLine("kalvox").c_str());
    return 0;
  }
  constexpr const char* kPictures = "kalvox-pictures";  // Qt's pictures
  constexpr const char* kVideo = "kalvox-video";        // FFmpeg and Qt's pictures
  constexpr const char* kRadio = "kalvox-radio";        // Qt Multimedia and hamlib
  // Entries with a null function here have their function only in the helper program named beside
  // them, as the helpers' own tables show. Decode also carries decodeWritesPictures, and channel
  // names no helper at all.
  static constexpr kal::Command kCommands[] = {
      {"encode", kal::runEncode, kPictures},  {"decode", kal::runDecode, kPictures, kal::decodeWritesPictures},
      {"view", nullptr, kVideo},       {"testcard", nullptr, kPictures},
      {"channel", kal::runChannel},    {"testpicture", nullptr, kPictures},
      {"compare", nullptr, kPictures}, {"send", nullptr, kRadio},
      {"devices", nullptr, kRadio},
  };
  const int status = kal::runCommandByName(kCommands, argc, argv);
  // A negative status is treated as no entry matching argv[1]; any other status is the command's
  // own exit status.
  if (status >= 0) return status;
  std::fprintf(stderr, "kalvox: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return 2;
}
