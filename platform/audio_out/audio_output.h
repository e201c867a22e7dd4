// The transmitter's sound output: picture periods played without gaps on the
// default sound device (Qt Multimedia), or written to a WAV file instead.
// Two silent periods go first; each time a period has been handed over,
// periodHandedOver() asks for the next one. A device that stops working (the
// sound server went away) is said and opened again every second until it
// plays again; the periods wait meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/audio_out/period_queue.h"

class QAudioSink;

namespace kal {

class SoundFileWriter;

// The device side of the queue: the sound device pulls its samples from here.
class PeriodStream : public QIODevice {
  Q_OBJECT
 public:
  explicit PeriodStream(QObject* parent = nullptr);
  void queuePeriod(std::span<const std::int16_t> period) { queue_.push(period); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  std::int64_t underrunBytes() const { return queue_.underrunBytes(); }

 signals:
  // Emitted (queued, on this object's thread) once per finished period.
  void periodHandedOver();

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  PeriodQueue queue_;
};

class AudioOutput : public QObject {
  Q_OBJECT
 public:
  enum class Pacing { RealTime, AsFastAsPossible };

  explicit AudioOutput(QObject* parent = nullptr);
  ~AudioOutput() override;

  // Plays on the default output device, 48000 samples/s mono 16-bit. False
  // with the reason when there is no device or it refuses the format.
  bool startDevice(QString* error);
  // Writes the same stream to a WAV file, handing over a period every 1.28 s
  // (RealTime) or as soon as the next one is queued.
  bool startFile(const QString& path, Pacing pacing, QString* error);

  void queuePeriod(std::span<const std::int16_t> period);
  std::int64_t periodsHandedOver() const { return handedOver_; }
  bool running() const { return stream_ != nullptr; }
  // The device failed and is being opened again.
  bool retrying() const { return retry_.isActive(); }

  // Ends the output: a file is completed and put in place; the device plays
  // what it was given to the end first. Emits finished(error) when done.
  void finish();

 signals:
  void periodHandedOver();
  void finished(const QString& error);
  // The device stopped working and is tried again from now on.
  void failed(const QString& message);
  // The device that failed plays again.
  void resumed(const QString& message);

 private:
  bool openSink(QString* error);
  void onSinkStateChanged();
  void tryAgain();
  void pumpFile();
  void finishDevice();

  std::unique_ptr<PeriodStream> stream_;
  std::unique_ptr<QAudioSink> sink_;
  std::unique_ptr<SoundFileWriter> file_;
  Pacing pacing_ = Pacing::RealTime;
  QTimer pump_;
  QTimer retry_;
  QElapsedTimer clock_;
  std::int64_t handedOver_ = 0;
  bool finishing_ = false;
  bool lost_ = false;
};

}  // namespace kal
