// Live sound input through Qt Multimedia: records the chosen input device at
// 9600 samples/s, mono, signed 16-bit (or at the device's own rate, resampled),
// and hands on blocks of 12288 samples, in order, on the thread that owns it.
// When the device stops working (the sound server went away, the device was
// unplugged) it is tried again every second until it records again.
#pragma once

#include <QAudioDevice>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio_in/block_cutter.h"
#include "platform/sound_file/rate_converter.h"
#include "platform/audio_in/sample_convert.h"

class QAudioSource;
class QMediaDevices;

namespace kal {

class AudioCapture : public QObject {
  Q_OBJECT

 public:
  AudioCapture(int sampleRate, int blockLength, QObject* parent = nullptr);
  ~AudioCapture() override;

  // Starts recording from `device` (a null device means the default input).
  // Returns false when there is no such device or it cannot be opened; error()
  // then says why, and no blocks arrive.
  bool start(const QAudioDevice& device = QAudioDevice());
  // Stops recording; a partly filled block is dropped.
  void stop();

  // Records in the device's own preferred format even when it could give the
  // receiver's format, converting here (to exercise that path on any device).
  void setUseDeviceFormat(bool use) { useDeviceFormat_ = use; }

  bool running() const { return source_ != nullptr; }
  // The device failed and is being tried again.
  bool retrying() const { return retry_.isActive(); }
  QString deviceName() const { return device_.description(); }
  QByteArray deviceId() const { return device_.id(); }
  QString error() const { return error_; }
  bool resampling() const { return resampler_ != nullptr; }

  // The input devices Qt Multimedia lists, and one by its description or id.
  static QList<QAudioDevice> inputDevices();
  static QAudioDevice findInputDevice(const QString& nameOrId);

 signals:
  // The samples just recorded, at the receiver's rate, before they are cut
  // into blocks (for displays that follow the input as it comes).
  void samplesArrived(std::span<const std::int16_t> samples);
  // One block of exactly blockLength samples.
  void blockReady(std::span<const std::int16_t> block);
  // The device stopped with an error while recording (said once per start);
  // it is tried again from now on.
  void failed(const QString& message);
  // The device that failed records again.
  void resumed(const QString& message);

 private:
  bool open(const QAudioDevice& device);
  void readAvailable();
  void onStateChanged();
  void onDevicesChanged();
  void lost(const QString& message);
  void tryAgain();

  int sampleRate_;
  QAudioDevice requested_;  // as given to start(): null for the default input
  QAudioDevice device_;
  QTimer retry_;
  QTimer watch_;  // looks for a chosen device in the list while recording
  QMediaDevices* devices_ = nullptr;
  QAudioSource* source_ = nullptr;
  // The source owns the device it records into and may replace or delete it
  // when the sound server goes away.
  QPointer<QIODevice> io_;
  DeviceSampleFormat format_ = DeviceSampleFormat::Int16;
  int channels_ = 1;
  std::unique_ptr<RateConverter> resampler_;
  BlockCutter cutter_;
  std::vector<char> bytes_;  // as read from the device
  std::size_t readBytes_ = 0;
  std::vector<std::int16_t> mono_;
  std::vector<std::int16_t> resampled_;
  QString error_;
  bool reported_ = false;
  bool useDeviceFormat_ = false;
};

}  // namespace kal
