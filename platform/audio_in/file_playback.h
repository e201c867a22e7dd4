// A sound file played into the receiver instead of a device: its samples at the
// receiver's rate, handed on in blocks at the pace a sound card would deliver
// them (one block per block duration), or as fast as they are taken (one block
// per turn of the event loop, so the window stays live).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <span>
#include <vector>

namespace kal {

class FilePlayback : public QObject {
  Q_OBJECT

 public:
  FilePlayback(int sampleRate, int blockLength, QObject* parent = nullptr);

  // Reads the whole file at the receiver's rate. Returns false with error() set
  // when it cannot be read.
  bool load(const QString& path);
  // Takes samples already at the receiver's rate.
  void setSamples(std::vector<std::int16_t> samples) { samples_ = std::move(samples); }
  const std::vector<std::int16_t>& samples() const { return samples_; }
  // Starts delivering: the first block one block duration from now. The last,
  // partial block is completed with silence.
  void start();
  void stop();
  // Delivers the blocks as fast as they are taken instead of at the sound
  // card's pace (from the next start).
  void setPaced(bool paced) { paced_ = paced; }
  bool paced() const { return paced_; }

  QString error() const { return error_; }
  int blockCount() const;
  int blocksDelivered() const { return delivered_; }

 signals:
  void blockReady(std::span<const std::int16_t> block);
  void finished();

 private:
  void deliverDue();

  int sampleRate_;
  int blockLength_;
  std::vector<std::int16_t> samples_;
  std::vector<std::int16_t> block_;
  QTimer timer_;
  QElapsedTimer clock_;
  int delivered_ = 0;
  bool paced_ = true;
  QString error_;
};

}  // namespace kal
