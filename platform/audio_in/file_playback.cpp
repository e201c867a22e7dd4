/*
 * Loads a sound file's samples at the receiver's rate and hands them on in fixed-length blocks
 * through blockReady(), then emits finished() after the last. load() or setSamples() fills
 * samples_. start() resets the block count and the clock and arms a single-shot timer whose
 * timeout runs deliverDue(), which rearms it until every block is out. Paced delivery reckons each
 * block's due time from the clock. Unpaced delivery sends one block per timer turn.
 */
#include "platform/audio_in/file_playback.h"

#include <algorithm>

#include "platform/sound_file/sound_file_reader.h"

namespace kal {

FilePlayback::FilePlayback(int sampleRate, int blockLength, QObject* parent)
    : QObject(parent),
      sampleRate_(sampleRate),
      blockLength_(blockLength),
      block_(static_cast<std::size_t>(blockLength)) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &FilePlayback::deliverDue);
}

bool FilePlayback::load(const QString& path) {
  try {
    SoundFileReader reader(path.toStdString(), sampleRate_);
    samples_ = reader.readAll();
  } catch (const std::exception& e) {
    error_ = QStringLiteral("%1: %2").arg(path, QString::fromStdString(e.what()));
    return false;
  }
  if (samples_.empty()) {
    error_ = QStringLiteral("%1: holds no samples").arg(path);
    return false;
  }
  return true;
}

// Rounds up, so 1000 samples in blocks of 256 give 4 blocks, the last one partial; an empty sample
// vector gives 0.
int FilePlayback::blockCount() const { return static_cast<int>((samples_.size() + block_.size() - 1) / block_.size()); }

void FilePlayback::start() {
  delivered_ = 0;
  clock_.start();
  // With pacing the first block falls due one block duration out: 256 samples at 8000/s gives 32
  // ms, and the integer division truncates any fraction.
  timer_.start(paced_ ? static_cast<int>(1000LL * blockLength_ / sampleRate_) : 0);
}

void FilePlayback::stop() { timer_.stop(); }

void FilePlayback::deliverDue() {
  // Blocks fall due at whole multiples of the block duration since the start,
  // so a late timer does not make the playback drift.
  const qint64 blockMs = 1000LL * blockLength_ / sampleRate_;
  const int total = blockCount();
  while (delivered_ < total && (!paced_ || clock_.elapsed() >= (delivered_ + 1) * blockMs)) {
    const std::size_t first = static_cast<std::size_t>(delivered_) * block_.size();
    // Only the last block can be short; its remainder is copied and the fill below silences the
    // rest of block_.
    const std::size_t count = std::min(block_.size(), samples_.size() - first);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(first), count, block_.begin());
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(count), block_.end(), 0);
    ++delivered_;
    // block_ is reused for every block, so a receiver must take what it needs before the next
    // delivery overwrites it.
    emit blockReady(block_);
    if (!paced_) break;  // one block per turn of the event loop
  }
  if (delivered_ >= total) {
    emit finished();
    return;
  }
  // Waits for the next block's due time less the time elapsed: block 3 is due at 96 ms, so with 90
  // ms elapsed it waits 6 ms, and an overdue block waits 0.
  timer_.start(paced_ ? static_cast<int>(std::max<qint64>(0, (delivered_ + 1) * blockMs - clock_.elapsed())) : 0);
}

}  // namespace kal
