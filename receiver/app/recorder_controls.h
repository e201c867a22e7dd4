// The recorder's controls as the main dialog shows them: the captions and enable
// states of "Start save" and "Close file" and the frames-saved label, all made
// from the recorder's state.
#pragma once

#include <string>

#include "receiver/picture/recorder.h"

namespace kal {

// "Start save", "Pause save" or "Resume".
const char* startCaption(const Recorder& recorder);
// "Start save" is enabled while a file is open.
bool startEnabled(const Recorder& recorder);
// "Close file" is enabled while a file is held.
bool closeEnabled(const Recorder& recorder);
// "n frames saved    m bytes saved"; empty before a file was first opened.
std::string framesSavedLabel(const Recorder& recorder);

}  // namespace kal
