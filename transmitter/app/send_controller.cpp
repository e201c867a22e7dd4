#include "transmitter/app/send_controller.h"

#include <algorithm>

#include "formats/picture_signal.h"
#include "platform/audio_out/audio_output.h"

namespace kal {

namespace {

// Silence played unkeyed before the key comes on for a number of periods:
// sound servers often take a moment to settle after a stream starts, and the
// signal must not carry that hiccup.
constexpr int kSettleMs = 500;
constexpr std::int64_t kPeriod = kTxSamplesPerPicture;
// The continuous output starts with two silent periods.
constexpr std::int64_t kSilentPeriods = 2;

}  // namespace

SendController::SendController(AudioOutput& audio, MakePeriod makePeriod, QObject* parent)
    : QObject(parent), audio_(audio), makePeriod_(std::move(makePeriod)), keyer_(audio) {
  connect(&keyer_, &OutputKeyer::keyedChanged, this, &SendController::changed);
  connect(&keyer_, &OutputKeyer::finished, this, [this] {
    if (mode_ == Mode::Periods) halt(QString());
  });
  connect(&keyer_, &OutputKeyer::failed, this, [this](const QString& message) { halt(message); });
}

SendController::~SendController() {
  keyer_.release();
  if (key_) key_->close();
}

void SendController::setKey(std::unique_ptr<TransmitterKey> key, const KeyTiming& timing) {
  keyer_.release();
  keyer_.setKey(nullptr);
  if (key_) key_->close();
  key_ = std::move(key);
  keyer_.setKey(key_.get());
  keyer_.setTiming(timing);
  if (mode_ == Mode::Continuous && key_) {
    // Keyed from now on (a lead before the first picture period if that is
    // still to come).
    keyer_.watch(std::max(kSilentPeriods * kPeriod, audio_.playedSamples()));
    if (requested_ > 0) keyer_.endAt(requested_ * kPeriod);
  } else if (mode_ == Mode::Periods) {
    // The end of what was asked for is watched keyed or not.
    keyer_.watch(std::max(first_, audio_.playedSamples()));
    keyer_.endAt(first_ + requested_ * kPeriod);
  }
  emit changed();
}

bool SendController::setKey(const KeyMethod& method, const KeyTiming& timing, QString* error) {
  auto key = makeTransmitterKey(method);
  std::string message;
  if (!key->open(&message)) {
    if (error) *error = QString::fromStdString(message);
    return false;
  }
  setKey(std::move(key), timing);
  return true;
}

void SendController::continuousStarted(std::int64_t periods) {
  mode_ = Mode::Continuous;
  requested_ = periods;
  firstHandover_ = kSilentPeriods;
  // Unkeyed, the output runs as it always has: nothing to watch.
  if (key_) {
    keyer_.watch(kSilentPeriods * kPeriod);
    if (periods > 0) keyer_.endAt(periods * kPeriod);
  }
  emit changed();
}

bool SendController::sendPeriods(int periods, QString* error) {
  stopOutput();
  const std::int64_t first =
      std::int64_t{kSettleMs} * kTxSampleRate / 1000 + std::int64_t{keyer_.timing().leadMs} * kTxSampleRate / 1000;
  if (!audio_.startDevice(error, device_, first)) {
    emit changed();
    return false;
  }
  first_ = first;
  mode_ = Mode::Periods;
  requested_ = std::max(periods, 1);
  queued_ = 0;
  firstHandover_ = 1;  // the leading silence
  // One period playing and one queued behind it, as the output loop keeps them.
  for (int i = 0; i < 2 && queued_ < requested_; ++i) audio_.queuePeriod(makePeriod_(++queued_));
  keyer_.watch(first);
  keyer_.endAt(first + requested_ * kPeriod);
  emit started();
  emit changed();
  return true;
}

bool SendController::sendContinuously(QString* error) {
  stopOutput();
  if (!audio_.startDevice(error, device_, kSilentPeriods * kPeriod)) {
    emit changed();
    return false;
  }
  continuousStarted(0);
  emit started();
  return true;
}

void SendController::periodHandedOver() {
  if (mode_ == Mode::Periods && queued_ < requested_) audio_.queuePeriod(makePeriod_(++queued_));
  emit changed();
}

std::int64_t SendController::periodsSent() const {
  if (mode_ == Mode::Idle) return sentWhenStopped_;
  const std::int64_t sent = audio_.periodsHandedOver() - firstHandover_;
  return std::clamp<std::int64_t>(sent, 0, requested_ > 0 ? requested_ : sent);
}

void SendController::stopOutput() {
  keyer_.release();
  if (mode_ == Mode::Idle) return;
  sentWhenStopped_ = periodsSent();
  mode_ = Mode::Idle;
  audio_.stopDevice();
}

void SendController::stop() {
  const bool wasSending = sending();
  stopOutput();
  emit changed();
  if (wasSending) emit stopped(QString());
}

void SendController::release() {
  keyer_.release();
  emit changed();
}

void SendController::halt(const QString& error) {
  stopOutput();
  emit changed();
  emit stopped(error);
}

}  // namespace kal
