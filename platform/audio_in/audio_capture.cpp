#include "platform/audio_in/audio_capture.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

namespace kal {

namespace {

bool toDeviceFormat(QAudioFormat::SampleFormat in, DeviceSampleFormat& out) {
  switch (in) {
    case QAudioFormat::UInt8: out = DeviceSampleFormat::UInt8; return true;
    case QAudioFormat::Int16: out = DeviceSampleFormat::Int16; return true;
    case QAudioFormat::Int32: out = DeviceSampleFormat::Int32; return true;
    case QAudioFormat::Float: out = DeviceSampleFormat::Float; return true;
    default: return false;
  }
}

}  // namespace

AudioCapture::AudioCapture(int sampleRate, int blockLength, QObject* parent)
    : QObject(parent),
      sampleRate_(sampleRate),
      cutter_(static_cast<std::size_t>(blockLength),
              [this](std::span<const std::int16_t> block) { emit blockReady(block); }) {}

AudioCapture::~AudioCapture() { stop(); }

QList<QAudioDevice> AudioCapture::inputDevices() { return QMediaDevices::audioInputs(); }

QAudioDevice AudioCapture::findInputDevice(const QString& nameOrId) {
  const QList<QAudioDevice> devices = inputDevices();
  for (const QAudioDevice& d : devices)
    if (d.description() == nameOrId || QString::fromUtf8(d.id()) == nameOrId) return d;
  for (const QAudioDevice& d : devices)
    if (d.description().contains(nameOrId, Qt::CaseInsensitive)) return d;
  return QAudioDevice();
}

bool AudioCapture::start(const QAudioDevice& requested) {
  stop();
  reported_ = false;
  error_.clear();
  device_ = requested.isNull() ? QMediaDevices::defaultAudioInput() : requested;
  if (device_.isNull()) {
    error_ = tr("No sound input device found");
    return false;
  }

  // The receiver's own format when the device takes it; else the device's rate
  // and sample format, converted to mono and resampled here.
  QAudioFormat format;
  format.setSampleRate(sampleRate_);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (useDeviceFormat_ || !device_.isFormatSupported(format)) {
    format = device_.preferredFormat();
    if (!toDeviceFormat(format.sampleFormat(), format_)) {
      format.setSampleFormat(QAudioFormat::Int16);
      format_ = DeviceSampleFormat::Int16;
    }
  } else {
    format_ = DeviceSampleFormat::Int16;
  }
  channels_ = std::max(1, format.channelCount());
  if (format.sampleRate() != sampleRate_) {
    try {
      resampler_ = std::make_unique<Resampler>(format.sampleRate(), sampleRate_);
    } catch (const std::exception&) {
      error_ = tr("Cannot convert %1 samples/s of %2").arg(format.sampleRate()).arg(device_.description());
      return false;
    }
  }

  source_ = new QAudioSource(device_, format, this);
  connect(source_, &QAudioSource::stateChanged, this, &AudioCapture::onStateChanged);
  io_ = source_->start();
  if (!io_ || source_->error() != QAudio::NoError) {
    error_ = tr("Cannot open the sound input %1").arg(device_.description());
    stop();
    return false;
  }
  connect(io_.data(), &QIODevice::readyRead, this, &AudioCapture::readAvailable);
  return true;
}

void AudioCapture::stop() {
  if (io_) disconnect(io_.data(), nullptr, this, nullptr);
  if (source_) {
    disconnect(source_, nullptr, this, nullptr);
    source_->stop();
    delete source_;
  }
  source_ = nullptr;
  io_ = nullptr;
  resampler_.reset();
  cutter_.clear();
}

void AudioCapture::readAvailable() {
  if (!io_) return;
  const QByteArray bytes = io_->readAll();
  if (bytes.isEmpty()) return;
  mono_.clear();
  appendMonoInt16(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
                  format_, channels_, mono_);
  if (resampler_) {
    resampled_.clear();
    resampler_->process(mono_, resampled_);
    emit samplesArrived(resampled_);
    cutter_.push(resampled_);
  } else {
    emit samplesArrived(mono_);
    cutter_.push(mono_);
  }
}

void AudioCapture::onStateChanged() {
  if (!source_ || reported_) return;
  const QAudio::Error e = source_->error();
  if (e == QAudio::NoError || e == QAudio::UnderrunError) return;
  reported_ = true;
  error_ = e == QAudio::OpenError ? tr("Cannot open the sound input %1").arg(device_.description())
                                  : tr("The sound input %1 stopped working").arg(device_.description());
  emit failed(error_);
}

}  // namespace kal
