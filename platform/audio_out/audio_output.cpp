/*
 * Plays transmitter picture periods on a Qt audio sink or writes them to a sound file, with
 * PeriodStream as the QIODevice that both pull from. Each start queues leading silence;
 * queuePeriod() adds periods, and each period read to its end raises periodHandedOver(), counted
 * in handedOver_, as the cue for the next. For a file, pumpFile() reads one period per timer turn,
 * either on the clock or as soon as one is queued. Sink errors other than underrun drop the sink,
 * and retry_ reopens it each second. finish() commits the file or lets the device buffer drain
 * before finished().
 */
#include "platform/audio_out/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <vector>

#include "formats/picture_signal.h"
#include "platform/sound_file/sound_file_writer.h"

namespace kal {

namespace {

// One period in bytes, at two bytes per 16-bit mono sample.
constexpr qint64 kPeriodBytes = qint64{kTxSamplesPerPicture} * 2;
constexpr int kPeriodMs = kTxSamplesPerPicture * 1000 / kTxSampleRate;  // 1280

}  // namespace

PeriodStream::PeriodStream(QObject* parent) : QIODevice(parent) {}

qint64 PeriodStream::bytesAvailable() const {
  // Adds the queued period bytes to QIODevice's own buffered count, so readers see everything that
  // is ready.
  return static_cast<qint64>(queue_.queuedBytes()) + QIODevice::bytesAvailable();
}

qint64 PeriodStream::readData(char* data, qint64 maxSize) {
  if (maxSize <= 0) return 0;
  // The queue pads any shortfall with silence, so the full maxSize is always returned and the
  // stream never ends.
  const int finished = queue_.read(data, static_cast<std::size_t>(maxSize));
  for (int i = 0; i < finished; ++i)
    QMetaObject::invokeMethod(this, &PeriodStream::periodHandedOver, Qt::QueuedConnection);
  return maxSize;
}

AudioOutput::AudioOutput(QObject* parent) : QObject(parent) {
  pump_.setSingleShot(true);
  connect(&pump_, &QTimer::timeout, this, &AudioOutput::pumpFile);
  retry_.setInterval(1000);
  connect(&retry_, &QTimer::timeout, this, &AudioOutput::tryAgain);
}

QAudioDevice AudioOutput::findDevice(const QString& nameOrId) {
  const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
  // An exact description or id match wins over the case-insensitive substring pass below, even
  // when another device's name contains the text.
  for (const QAudioDevice& d : devices)
    if (d.description() == nameOrId || QString::fromUtf8(d.id()) == nameOrId) return d;
  for (const QAudioDevice& d : devices)
    if (d.description().contains(nameOrId, Qt::CaseInsensitive)) return d;
  return QAudioDevice();
}

AudioOutput::~AudioOutput() {
  if (sink_) sink_->stop();
}

static std::unique_ptr<PeriodStream> silentStart() {
  auto stream = std::make_unique<PeriodStream>();
  stream->open(QIODevice::ReadOnly);
  const std::vector<std::int16_t> silence(kTxSamplesPerPicture, 0);
  // Two separate entries, so each silent period raises its own periodHandedOver().
  stream->queuePeriod(silence);
  stream->queuePeriod(silence);
  return stream;
}

bool AudioOutput::startDevice(QString* error) {
  // Exactly two periods of silence, the amount the overload below recognizes in order to use
  // silentStart().
  return startDevice(error, QAudioDevice(), 2 * std::int64_t{kTxSamplesPerPicture});
}

bool AudioOutput::startDevice(QString* error, const QAudioDevice& requested, std::int64_t leadingSilence) {
  stopDevice();
  const QAudioDevice device = requested.isNull() ? QMediaDevices::defaultAudioOutput() : requested;
  if (device.isNull()) {
    if (error) *error = tr("no sound output device");
    return false;
  }
  QAudioFormat format;
  format.setSampleRate(kTxSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) {
    if (error) *error = tr("%1 does not play 48000 samples/s mono 16-bit").arg(device.description());
    return false;
  }
  // Any other amount goes in as one entry; zero or a negative amount adds nothing, because push()
  // skips empty periods.
  if (leadingSilence == 2 * std::int64_t{kTxSamplesPerPicture}) {
    stream_ = silentStart();
  } else {
    stream_ = std::make_unique<PeriodStream>();
    stream_->open(QIODevice::ReadOnly);
    stream_->queuePeriod(
        std::vector<std::int16_t>(static_cast<std::size_t>(std::max<std::int64_t>(leadingSilence, 0)), 0));
  }
  connect(stream_.get(), &PeriodStream::periodHandedOver, this, [this] {
    ++handedOver_;
    emit periodHandedOver();
  });
  // Kept as given, so tryAgain() can tell a default-output start from a chosen device.
  requested_ = requested;
  if (!openSink(device)) {
    if (error) *error = tr("%1 cannot be opened").arg(device.description());
    // Without a stream, running() reports false after a failed open.
    stream_.reset();
    return false;
  }
  return true;
}

bool AudioOutput::openSink(const QAudioDevice& device) {
  QAudioFormat format;
  format.setSampleRate(kTxSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  sink_ = std::make_unique<QAudioSink>(device, format);
  sink_->start(stream_.get());
  if (sink_->error() != QAudio::NoError) {
    sink_.reset();
    return false;
  }
  // A fresh sink starts not lost, so onSinkStateChanged() watches it again.
  lost_ = false;
  connect(sink_.get(), &QAudioSink::stateChanged, this, &AudioOutput::onSinkStateChanged);
  return true;
}

void AudioOutput::onSinkStateChanged() {
  if (!sink_ || lost_ || finishing_) return;
  const QAudio::Error e = sink_->error();
  // An underrun is not treated as losing the device.
  if (e == QAudio::NoError || e == QAudio::UnderrunError) return;
  lost_ = true;
  const QString reason = deviceError();
  // Let go of the broken sink (not from inside its own signal) and try again.
  QTimer::singleShot(0, this, [this] {
    if (!lost_ || !sink_) return;
    disconnect(sink_.get(), nullptr, this, nullptr);
    sink_->stop();
    sink_.reset();
    retry_.start();
  });
  emit failed(tr("The sound output stopped working (%1): trying again").arg(reason));
}

void AudioOutput::tryAgain() {
  // Stops retrying once the output has been stopped or is finishing, or a sink is open again.
  if (!stream_ || finishing_ || sink_) {
    retry_.stop();
    return;
  }
  // The same device by its id once it is listed again; the default output for
  // a start without a device.
  QAudioDevice device;
  if (requested_.isNull()) {
    device = QMediaDevices::defaultAudioOutput();
  } else {
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
      if (d.id() == requested_.id()) device = d;
  }
  // A device not listed yet, or one that will not open, leaves retry_ running for another try a
  // second later.
  if (device.isNull() || !openSink(device)) return;
  retry_.stop();
  emit resumed(tr("Playing on %1 again").arg(device.description()));
}

bool AudioOutput::startFile(const QString& path, Pacing pacing, QString* error) {
  try {
    file_ = std::make_unique<SoundFileWriter>(path.toStdString(), kTxSampleRate, kTxSampleRate);
  } catch (const std::exception& e) {
    if (error) *error = tr("cannot write %1: %2").arg(path, QString::fromLocal8Bit(e.what()));
    return false;
  }
  pacing_ = pacing;
  stream_ = silentStart();
  connect(stream_.get(), &PeriodStream::periodHandedOver, this, [this] {
    ++handedOver_;
    emit periodHandedOver();
  });
  clock_.start();
  // RealTime reads the first period one period (1280 ms) after the start; fast pacing begins at
  // once.
  pump_.start(pacing_ == Pacing::RealTime ? kPeriodMs : 0);
  return true;
}

void AudioOutput::queuePeriod(std::span<const std::int16_t> period) {
  if (!stream_ || finishing_) return;
  stream_->queuePeriod(period);
  // In fast pacing the pump stops when fewer than a period's bytes are queued, so each new period
  // restarts it.
  if (file_ && pacing_ == Pacing::AsFastAsPossible && !pump_.isActive()) pump_.start(0);
}

void AudioOutput::pumpFile() {
  if (!file_ || !stream_ || finishing_) return;
  // Fast pacing writes only whole queued periods and never the queue's padding silence; RealTime
  // reads on schedule and takes silence when a period is late.
  if (pacing_ == Pacing::AsFastAsPossible && stream_->bytesAvailable() < kPeriodBytes) return;  // wait for the next
  std::vector<std::int16_t> period(kTxSamplesPerPicture);
  // Goes through readData(), so finished periods raise periodHandedOver() just as a sink's reads
  // would.
  stream_->read(reinterpret_cast<char*>(period.data()), kPeriodBytes);
  try {
    file_->write(period);
  } catch (const std::exception& e) {
    finishing_ = true;
    file_.reset();  // removes the unfinished file
    stream_.reset();
    emit finished(QString::fromLocal8Bit(e.what()));
    return;
  }
  if (pacing_ == Pacing::RealTime) {
    // Keep to the clock rather than to the timer, so that no drift builds up.
    const qint64 due = (handedOver_ + 2) * kPeriodMs - clock_.elapsed();
    pump_.start(static_cast<int>(std::max<qint64>(due, 0)));
  } else if (stream_->bytesAvailable() >= kPeriodBytes) {
    pump_.start(0);
  }
}

void AudioOutput::finish() {
  if (finishing_) return;
  finishing_ = true;
  pump_.stop();
  retry_.stop();
  if (file_) {
    QString error;
    try {
      file_->commit();
    } catch (const std::exception& e) {
      error = tr("cannot complete %1: %2").arg(QString::fromStdString(file_->path()), QString::fromLocal8Bit(e.what()));
    }
    file_.reset();
    stream_.reset();
    // Posted rather than emitted, so finished() arrives only after finish() has returned.
    QMetaObject::invokeMethod(
        this, [this, error] { emit finished(error); }, Qt::QueuedConnection);
    return;
  }
  if (sink_) {
    // The last period handed over is still in the device's buffer: let it play.
    const qint64 bufferMs = sink_->bufferSize() * 1000 / (qint64{kTxSampleRate} * 2);
    QTimer::singleShot(static_cast<int>(bufferMs) + 500, this, &AudioOutput::finishDevice);
    return;
  }
  // With neither a file nor a sink there is nothing to drain.
  QMetaObject::invokeMethod(
      this, [this] { emit finished(QString()); }, Qt::QueuedConnection);
}

void AudioOutput::stopDevice() {
  retry_.stop();
  lost_ = false;
  // Disconnecting first keeps the stop below from reaching onSinkStateChanged().
  if (sink_) disconnect(sink_.get(), nullptr, this, nullptr);
  if (sink_) sink_->stop();
  sink_.reset();
  stream_.reset();
  handedOver_ = 0;
  // Clearing finishing_ makes a pending finishDevice() do nothing.
  finishing_ = false;
}

std::int64_t AudioOutput::playedSamples() const {
  // Converts processed time to samples: 1.5 s is 1500000 × 48000 / 1000000 = 72000.
  return sink_ ? sink_->processedUSecs() * kTxSampleRate / 1000000 : 0;
}

QString AudioOutput::deviceError() const {
  // Stays empty while the sink runs; only a stopped sink reports its error.
  if (!sink_ || sink_->state() != QAudio::StoppedState) return QString();
  switch (sink_->error()) {
    case QAudio::NoError: return QString();
    case QAudio::OpenError: return tr("the sound device cannot be opened");
    case QAudio::IOError: return tr("the sound device failed");
    case QAudio::UnderrunError: return tr("the sound device ran dry");
    case QAudio::FatalError: return tr("the sound device is gone");
  }
  return tr("the sound device stopped");
}

void AudioOutput::finishDevice() {
  if (!finishing_) return;  // stopped and perhaps started again meanwhile
  if (sink_) sink_->stop();
  sink_.reset();
  stream_.reset();
  emit finished(QString());
}

}  // namespace kal
