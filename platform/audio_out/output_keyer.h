// Keys the transmitter around what a sound output plays: keyed a lead before
// the first sample of the signal and released a tail after its last has
// played, both reckoned from the device's played position. Released at once
// on release(), when the device stops with an error, and when it plays
// nothing for two seconds while keyed.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "keying/key_timeline.h"
#include "keying/transmitter_key.h"

namespace kal {

class AudioOutput;

class OutputKeyer : public QObject {
  Q_OBJECT
 public:
  explicit OutputKeyer(AudioOutput& audio, QObject* parent = nullptr);
  ~OutputKeyer() override;

  // The key to drive (not owned, open already); null to send unkeyed.
  void setKey(TransmitterKey* key);
  TransmitterKey* key() const { return key_; }
  void setTiming(const KeyTiming& timing) { timing_ = timing; }
  const KeyTiming& timing() const { return timing_; }

  // A signal that begins at stream sample `first` of the output just started.
  void watch(std::int64_t first);
  // It ends before stream sample `end`; the key is released a tail later.
  void endAt(std::int64_t end);
  // Releases the key now if it is keyed and stops watching. `why` is said in
  // released() (empty for an ordinary stop).
  void release(const QString& why = QString());

  bool keyed() const { return keyed_; }
  bool watching() const { return timeline_.has_value(); }

 signals:
  void keyedChanged(bool keyed);
  // The signal has played and the key is released (or there was none).
  void finished();
  // Keying failed, or the output stalled or failed and the key was released:
  // the output should stop.
  void failed(const QString& message);

 private:
  void poll();
  void setKeyed(bool on, QString* error);

  AudioOutput& audio_;
  TransmitterKey* key_ = nullptr;
  KeyTiming timing_;
  std::optional<KeyTimeline> timeline_;
  QTimer poll_;
  QElapsedTimer clock_;
  bool keyed_ = false;
};

}  // namespace kal
