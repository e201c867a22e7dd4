// kalvox-video: kalvox view, which writes pictures with Qt and videos with
// FFmpeg; kalvox runs it in its own place (command_dispatch.h).
#include "tools/command_dispatch.h"
#include "tools/commands.h"

int main(int argc, char** argv) {
  static constexpr kal::Command kCommands[] = {{"view", kal::runView}};
  return kal::helperMain("kalvox-video", kCommands, argc, argv);
}
