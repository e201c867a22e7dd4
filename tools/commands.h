// The subcommands of kalvox. Each takes its own argv, argv[0] being the
// command name, and returns the process exit status (0 ok, 2 bad input).
// kalvox itself links decode, encode and channel; the helper programs the rest
// (command_dispatch.h).
#pragma once

namespace kal {

int runEncode(int argc, char** argv);
int runDecode(int argc, char** argv);
int runView(int argc, char** argv);
int runTestCard(int argc, char** argv);
int runChannel(int argc, char** argv);
int runTestPicture(int argc, char** argv);
int runCompare(int argc, char** argv);
int runSend(int argc, char** argv);
int runDevices(int argc, char** argv);

// Whether a decode command line asks for pictures (--png, --png-dir,
// --pictures), which only kalvox-pictures draws. A command line that does not
// parse asks for none: the decode in kalvox reports its error.
bool decodeWritesPictures(int argc, char** argv);

}  // namespace kal
