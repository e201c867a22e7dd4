// The recorder: the record buffer, its slot counter and the saving state, with
// the user's Open, Start save / Pause save / Resume and Close file; the frames
// go to a movie file through the movie writer. (The buttons' captions and the
// frames-saved label are made from this state in receiver/app.) Each frame is
// written as soon as its buffer has been processed, so a crash or power cut
// loses nothing already received; Close flushes the file to the disk. The slot
// counter still runs in blocks of 50, as the record buffer holds them. A
// failed write is reported, its frame is kept for Resume or Close and not
// counted as saved, and the file keeps every whole frame written before.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/movie_frame.h"
#include "formats/movie_writer.h"

namespace kal {

class Recorder {
 public:
  Recorder();
  ~Recorder();  // finishes an open file (waiting frames written, file cut and closed)
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  using Replace = MovieWriter::Replace;

  // Open with a chosen path, from any state: saving stops, a file open before is
  // finished (its waiting frames written), then `path` is created or emptied
  // (at once, or at its first frame: see MovieWriter). State: file ready,
  // counters 0. Returns false when `path` cannot be opened or is not a regular
  // file (then no file is open) or the file before could not be finished (the
  // new one is open all the same); error() says why, fileOpen() tells which.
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
  // Start save was pressed since the file was opened (pausing does not clear it).
  bool started() const { return started_; }
  // A file is held, so Close file has something to finish.
  bool fileHeld() const { return writer_.isOpen(); }
  int slotCounter() const { return slotCounter_; }
  long long savedBase() const { return savedBase_; }
  // Frames counted as saved when last reported (at Open and for every counted
  // frame); -1 until a file was first opened. Kept after Close.
  long long framesReported() const { return framesReported_; }
  // Why the last operation failed.
  const std::string& error() const { return error_; }

 private:
  bool writeWaitingFrames();
  bool finishFile();
  void report() { framesReported_ = savedBase_ + slotCounter_; }

  std::vector<std::uint8_t> recordBuffer_;
  MovieWriter writer_;
  bool fileOpen_ = false;
  bool saving_ = false;
  bool started_ = false;  // Start save was pressed since Open: caption "Resume"
  int writtenSlots_ = 0;  // slots of this block already in the file
  int slotCounter_ = 0;
  long long savedBase_ = 0;
  long long framesReported_ = -1;
  std::string error_;
};

}  // namespace kal
