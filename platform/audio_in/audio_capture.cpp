#include "platform/audio_in/audio_capture.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

namespace kal {

namespace {

// How much sound one read takes: the sound server wakes the program (and its
// level meter and waterfall redraw) once for each, and every wake has a cost
// of its own. 160 ms is two rows of the receiving station's waterfall (a row
// each 80 ms), so it moves on by an even two rows a time, six times a second;
// far below the 1.28 s of a capture buffer.
constexpr qint64 kReadMicroseconds = 160000;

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
              [this](std::span<const std::int16_t> block) { emit blockReady(block); }) {
  retry_.setInterval(1000);
  connect(&retry_, &QTimer::timeout, this, &AudioCapture::tryAgain);
  // The sound server moves the recording of a device that goes away to
  // another one without a word; the list of devices tells. Qt 6.4 does not
  // always signal changes of the list, so it is also looked at every second.
  devices_ = new QMediaDevices(this);
  connect(devices_, &QMediaDevices::audioInputsChanged, this, &AudioCapture::onDevicesChanged);
  watch_.setInterval(1000);
  connect(&watch_, &QTimer::timeout, this, &AudioCapture::onDevicesChanged);
}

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
  requested_ = requested;
  return open(requested.isNull() ? QMediaDevices::defaultAudioInput() : requested);
}

bool AudioCapture::open(const QAudioDevice& device) {
  reported_ = false;
  error_.clear();
  device_ = device;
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
      resampler_ = makeRateConverter(format.sampleRate(), sampleRate_);
    } catch (const std::exception&) {
      error_ = tr("Cannot convert %1 samples/s of %2").arg(format.sampleRate()).arg(device_.description());
      return false;
    }
  }

  source_ = new QAudioSource(device_, format, this);
  source_->setBufferSize(static_cast<qsizetype>(format.bytesForDuration(kReadMicroseconds)));
  // Room for a few reads' worth at once, whole frames.
  readBytes_ = static_cast<std::size_t>(format.bytesForDuration(4 * kReadMicroseconds));
  connect(source_, &QAudioSource::stateChanged, this, &AudioCapture::onStateChanged);
  io_ = source_->start();
  if (!io_ || source_->error() != QAudio::NoError) {
    error_ = tr("Cannot open the sound input %1").arg(device_.description());
    const bool again = retry_.isActive();
    stop();
    if (again) retry_.start();
    return false;
  }
  connect(io_.data(), &QIODevice::readyRead, this, &AudioCapture::readAvailable);
  if (!requested_.isNull()) watch_.start();
  return true;
}

void AudioCapture::stop() {
  retry_.stop();
  watch_.stop();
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
  // Into the same buffer every time, and no second call to find the device
  // empty once a read has come back short.
  std::size_t got = 0;
  for (;;) {
    if (bytes_.size() - got < readBytes_) bytes_.resize(got + readBytes_);
    const qint64 n = io_->read(bytes_.data() + got, static_cast<qint64>(readBytes_));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < readBytes_) break;
  }
  if (got == 0) return;
  mono_.clear();
  appendMonoInt16(std::as_bytes(std::span(bytes_.data(), got)), format_, channels_, mono_);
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
  lost(e == QAudio::OpenError ? tr("Cannot open the sound input %1").arg(device_.description())
                              : tr("The sound input %1 stopped working").arg(device_.description()));
}

void AudioCapture::onDevicesChanged() {
  // Only a device chosen by the user is missed; the default input is
  // whatever the server offers.
  if (!source_ || reported_ || requested_.isNull()) return;
  for (const QAudioDevice& d : inputDevices())
    if (d.id() == device_.id()) return;
  lost(tr("The sound input %1 is gone").arg(device_.description()));
}

void AudioCapture::lost(const QString& message) {
  reported_ = true;
  error_ = message;
  // Let go of the broken source (not from inside its own signal) and try again.
  QTimer::singleShot(0, this, [this] {
    if (!reported_) return;
    stop();
    retry_.start();
  });
  emit failed(error_ + tr(": trying again"));
}

void AudioCapture::tryAgain() {
  // The same device by its id once it is listed again; the default input for
  // a start without a device.
  QAudioDevice device;
  if (requested_.isNull()) {
    device = QMediaDevices::defaultAudioInput();
  } else {
    for (const QAudioDevice& d : inputDevices())
      if (d.id() == requested_.id()) device = d;
  }
  if (device.isNull()) return;
  if (!open(device)) return;
  retry_.stop();
  emit resumed(tr("Recording from %1 again").arg(device_.description()));
}

}  // namespace kal
