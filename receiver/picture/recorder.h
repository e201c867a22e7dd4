// The recorder: the record buffer, its slot counter and the movie file the
// frames go to, with the user's Open, Start save / Pause save / Resume and Close
// file. Each frame is written to the file as soon as its buffer has been
// processed, so a crash or power cut loses nothing already received; Close
// flushes the file to the disk. The slot counter still runs in blocks of 50,
// as the record buffer holds them. A failed write is reported, its frame is
// kept for Resume and not counted as saved, and the file keeps every whole
// frame written before.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/movie_frame.h"

namespace kal {

class Recorder {
 public:
  Recorder();
  ~Recorder();  // finishes an open file (waiting frames written, file cut and closed)
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // When an existing file is emptied: at once (the user chose to replace it
  // in a save dialog), or only when the first frame is written, so that a
  // recording that never receives a frame leaves the file as it was.
  enum class Replace { AtOpen, AtFirstFrame };

  // Open with a chosen path, from any state: saving stops, a file open before is
  // finished (its waiting frames written), then `path` is created or emptied.
  // State: file ready, counters 0. Returns false when `path` cannot be opened
  // or is not a regular file (a FIFO, device or socket; then no file is open)
  // or the file before could not be finished (the new one is open all the
  // same); error() says why, fileOpen() tells which.
  bool open(const std::string& path, Replace replace = Replace::AtOpen);
  // Open whose file dialog was cancelled: saving stops, file-open flag off,
  // saved-frames base 0; a file opened before can still be closed.
  void openCancelled();
  // Start save / Pause save / Resume. Resuming after a failed write first
  // retries the frames waiting; returns false (and stays paused) if it fails again.
  bool toggleSaving();
  // Close file: writes the waiting frames, cuts the file there, flushes it to
  // the disk and releases it. Returns false when a write, the cut or the
  // flush failed.
  bool close();

  // Where the demodulator puts this buffer's 14112 record bytes: the two frame
  // slots from the slot counter on while saving, empty otherwise.
  std::span<std::uint8_t> recordTarget();
  // After drawing, while saving: counts the frame and writes it. Returns
  // false when that write failed; saving then pauses with the frame kept, the
  // file stays at its last whole frame and error() says why.
  bool countFrame();

  bool fileOpen() const { return fileOpen_; }
  bool saving() const { return saving_; }
  bool startEnabled() const { return fileOpen_; }   // button "Start save"
  bool closeEnabled() const { return closeEnabled_; }  // button "Close file"
  const char* startCaption() const;  // "Start save", "Pause save" or "Resume"
  int slotCounter() const { return slotCounter_; }
  long long savedBase() const { return savedBase_; }
  // The frames-saved label: "n frames saved    m bytes saved" (empty at start).
  const std::string& label() const { return label_; }
  // Why the last operation failed.
  const std::string& error() const { return error_; }

 private:
  bool writeWaitingFrames();
  bool finishFile();
  void setLabel();

  std::vector<std::uint8_t> recordBuffer_;
  int fd_ = -1;
  std::string path_;
  bool fileOpen_ = false;
  bool saving_ = false;
  bool closeEnabled_ = false;
  bool started_ = false;  // Start save was pressed since Open: caption "Resume"
  int writtenSlots_ = 0;  // slots of this block already in the file
  bool emptyAtFirstFrame_ = false;  // Replace::AtFirstFrame and nothing written yet
  int slotCounter_ = 0;
  long long savedBase_ = 0;
  long long fileFrames_ = 0;  // whole frames in the file
  std::string label_;
  std::string error_;
};

}  // namespace kal
