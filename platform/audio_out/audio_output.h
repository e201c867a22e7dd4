// The transmitter's sound output: picture periods played without gaps on the
// default sound device (Qt Multimedia), or written to a WAV file instead.
// Two silent periods go first; each time a period has been handed over,
// periodHandedOver() asks for the next one.
#pragma once

#include <QAudioDevice>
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

  // The output device whose description or id is `nameOrId`, else the first
  // whose description contains it (any case); null when none does.
  static QAudioDevice findDevice(const QString& nameOrId);

  // Plays on the default output device, 48000 samples/s mono 16-bit. False
  // with the reason when there is no device or it refuses the format.
  bool startDevice(QString* error);
  // The same on `device` (the default one when null), with `leadingSilence`
  // samples of silence before the first period queued.
  bool startDevice(QString* error, const QAudioDevice& device, std::int64_t leadingSilence);
  // Writes the same stream to a WAV file, handing over a period every 1.28 s
  // (RealTime) or as soon as the next one is queued.
  bool startFile(const QString& path, Pacing pacing, QString* error);

  void queuePeriod(std::span<const std::int16_t> period);
  std::int64_t periodsHandedOver() const { return handedOver_; }
  bool running() const { return stream_ != nullptr; }

  // Ends the output: a file is completed and put in place; the device plays
  // what it was given to the end first. Emits finished(error) when done.
  void finish();
  // Stops the sound device at once, dropping whatever is queued, without
  // emitting finished(); startDevice() may follow.
  void stopDevice();

  // Samples of the stream the sound device has played (its processed time,
  // not what has been handed to it); 0 without a device.
  std::int64_t playedSamples() const;
  // Why the sound device stopped by itself ("" while it plays or when none runs).
  QString deviceError() const;
  // The device failed and is being opened again.
  bool retrying() const { return retry_.isActive(); }

 signals:
  void periodHandedOver();
  void finished(const QString& error);
  // The device stopped working (the sound server went away) and is opened
  // again every second from now on; the periods wait meanwhile.
  void failed(const QString& message);
  // The device that failed plays again.
  void resumed(const QString& message);

 private:
  bool openSink(const QAudioDevice& device);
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
  QAudioDevice requested_;  // as given to startDevice(): null for the default output
  QElapsedTimer clock_;
  std::int64_t handedOver_ = 0;
  bool finishing_ = false;
  bool lost_ = false;
};

}  // namespace kal
