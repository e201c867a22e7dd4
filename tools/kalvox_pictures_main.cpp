// kalvox-pictures: the kalvox commands that read, draw or write pictures with
// Qt; kalvox runs it in its own place (command_dispatch.h).
#include "tools/command_dispatch.h"
#include "tools/commands.h"

int main(int argc, char** argv) {
  static constexpr kal::Command kCommands[] = {
      {"encode", kal::runEncode},           {"decode", kal::runDecode},   {"testcard", kal::runTestCard},
      {"testpicture", kal::runTestPicture}, {"compare", kal::runCompare},
  };
  return kal::helperMain("kalvox-pictures", kCommands, argc, argv);
}
