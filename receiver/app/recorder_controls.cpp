/*
 * Builds the texts and enable states of the recorder buttons and label from the Recorder's queries
 * alone; nothing here changes the recorder.
 */
#include "receiver/app/recorder_controls.h"

#include "formats/movie_frame.h"

namespace kal {

const char* startCaption(const Recorder& recorder) {
  // Saving wins over started, so a running save always reads "Pause save"; a started but paused
  // one reads "Resume".
  if (recorder.saving()) return "Pause save";
  return recorder.started() ? "Resume" : "Start save";
}

bool startEnabled(const Recorder& recorder) { return recorder.fileOpen(); }

bool closeEnabled(const Recorder& recorder) { return recorder.fileHeld(); }

std::string framesSavedLabel(const Recorder& recorder) {
  const long long n = recorder.framesReported();
  // A negative count means no file was opened yet, giving an empty label; otherwise 49 frames give
  // 49 * 7056 = 345744 bytes.
  if (n < 0) return {};
  return std::to_string(n) + " frames saved    " + std::to_string(n * kFrameBytes) + " bytes saved";
}

}  // namespace kal
