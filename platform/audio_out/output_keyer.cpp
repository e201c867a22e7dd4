/*
 * Drives a transmitter key from an AudioOutput's played position. watch() builds a KeyTimeline
 * from timing_ and the stream sample where the signal starts. A 5 ms precise timer then runs
 * poll(), which feeds the timeline the played samples and the elapsed time and acts on the step it
 * returns: key on, key off followed by finished(), or release on a stall or device error. Only
 * setKeyed() changes keyed_, emitting keyedChanged(); release() stops the timer, drops the
 * timeline and unkeys.
 */
#include "platform/audio_out/output_keyer.h"

#include "formats/picture_signal.h"
#include "platform/audio_out/audio_output.h"

namespace kal {

namespace {

// Often enough that the key follows the played position within a few
// milliseconds of the lead and the tail.
constexpr int kPollMs = 5;

}  // namespace

OutputKeyer::OutputKeyer(AudioOutput& audio, QObject* parent) : QObject(parent), audio_(audio) {
  poll_.setInterval(kPollMs);
  poll_.setTimerType(Qt::PreciseTimer);
  connect(&poll_, &QTimer::timeout, this, &OutputKeyer::poll);
  clock_.start();
}

OutputKeyer::~OutputKeyer() { release(); }

void OutputKeyer::setKey(TransmitterKey* key) {
  // Setting the same key again keeps the current keying; a different key first releases the old
  // one.
  if (key == key_) return;
  release();
  key_ = key;
}

void OutputKeyer::watch(std::int64_t first) {
  release();
  timeline_.emplace(timing_, kTxSampleRate);
  timeline_->signalStartsAt(first);
  poll_.start();
  // Polls once straight away, so a position already reached is acted on without waiting 5 ms.
  poll();
}

void OutputKeyer::endAt(std::int64_t end) {
  if (timeline_) timeline_->signalEndsAt(end);
}

void OutputKeyer::setKeyed(bool on, QString* error) {
  std::string message;
  // Without a key every command counts as done, so keyed_ stays false while the timeline still
  // runs through to finished().
  const bool ok = !key_ || (on ? key_->keyOn(&message) : key_->keyOff(&message));
  if (!ok && error) *error = QString::fromStdString(message);
  // Released counts as released even when the radio did not confirm it: the
  // command was given, and nothing here could do more.
  const bool keyed = on && ok && key_;
  if (keyed != keyed_) {
    keyed_ = keyed;
    emit keyedChanged(keyed_);
  }
}

void OutputKeyer::release(const QString& why) {
  const bool wasWatching = timeline_.has_value();
  poll_.stop();
  timeline_.reset();
  QString error;
  if (keyed_) setKeyed(false, &error);
  // A keying error is reported with the reason in front of it. A reason alone is reported only
  // when a watch was running, so an ordinary release() emits nothing.
  if (!error.isEmpty())
    emit failed(why.isEmpty() ? error : why + "; " + error);
  else if (!why.isEmpty() && wasWatching)
    emit failed(why);
}

void OutputKeyer::poll() {
  if (!timeline_) return;
  const QString deviceError = audio_.deviceError();
  if (!deviceError.isEmpty()) {
    release(tr("Sound output failed (%1): transmitter released").arg(deviceError));
    return;
  }
  switch (timeline_->update(audio_.playedSamples(), clock_.elapsed())) {
    case KeyTimeline::Step::None:
      if (timeline_->done()) {  // played through before it could be keyed
        poll_.stop();
        timeline_.reset();
        emit finished();
      }
      return;
    case KeyTimeline::Step::KeyOn: {
      QString error;
      setKeyed(true, &error);
      // A failed key-on stops watching, and keyed_ stays false because setKeyed() records keyed
      // only on success.
      if (!error.isEmpty()) {
        poll_.stop();
        timeline_.reset();
        emit failed(error);
      }
      return;
    }
    case KeyTimeline::Step::KeyOff: {
      poll_.stop();
      timeline_.reset();
      QString error;
      setKeyed(false, &error);
      if (!error.isEmpty())
        emit failed(error);
      else
        emit finished();
      return;
    }
    case KeyTimeline::Step::Stalled:
      // The seconds reported come from stallMs when keyed and from startStallMs otherwise.
      if (keyed_)
        release(tr("Sound output stalled for %1 s: transmitter released").arg(timing_.stallMs / 1000.0));
      else
        release(tr("Sound output plays nothing (stalled for %1 s): nothing sent").arg(timing_.startStallMs / 1000.0));
      return;
  }
}

}  // namespace kal
