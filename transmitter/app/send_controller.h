// kalcast's sending: continuously from the start (as the transmitter always
// has), or a number of picture periods on demand, after which the output
// stops; and, when keying is on, the transmitter keyed for exactly the time
// the signal plays. Released on Stop, on a failed or stalled sound output and
// when the window goes.
#pragma once

#include <QAudioDevice>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "keying/key_method.h"
#include "keying/key_timeline.h"
#include "keying/transmitter_key.h"
#include "platform/audio_out/output_keyer.h"
#include "transmitter/app/transmitter_core.h"

namespace kal {

class AudioOutput;

class SendController : public QObject {
  Q_OBJECT
 public:
  // Grabs and modulates the next picture period; `number` counts the picture
  // periods of this transmission from 1.
  using MakePeriod = std::function<PicturePeriod(std::int64_t number)>;

  SendController(AudioOutput& audio, MakePeriod makePeriod, QObject* parent = nullptr);
  ~SendController() override;

  // Keys the transmitter with `key` (open already) from now on; null: send
  // unkeyed. A transmission under way is keyed or released at once.
  void setKey(std::unique_ptr<TransmitterKey> key, const KeyTiming& timing);
  // Opens the key `method` describes and keys with it; false with the reason,
  // keying then stays as it was.
  bool setKey(const KeyMethod& method, const KeyTiming& timing, QString* error);
  TransmitterKey* key() const { return key_.get(); }
  const KeyTiming& timing() const { return keyer_.timing(); }

  // The sound output the transmissions go to (null: the default one).
  void setDevice(const QAudioDevice& device) { device_ = device; }

  // The continuous output has just been started with its two silent periods
  // first; `periods` > 0 when it ends after that many periods in all.
  void continuousStarted(std::int64_t periods);
  // Stops what is being sent, then sends `periods` picture periods of what the
  // window shows and stops. False with the reason when the output cannot start.
  bool sendPeriods(int periods, QString* error);
  // Stops what is being sent, then sends continuously as at the start.
  bool sendContinuously(QString* error);
  // Releases the transmitter and stops the output.
  void stop();
  // Releases the transmitter at once and leaves the output alone (the window
  // is closing or the program was told to end).
  void release();

  bool sending() const { return mode_ != Mode::Idle; }
  // The output's periods are this controller's to make (a number of periods
  // was asked for); the window leaves them alone.
  bool makesPeriods() const { return mode_ == Mode::Periods; }
  void periodHandedOver();
  bool keyed() const { return keyer_.keyed(); }
  // Picture periods sent in the transmission under way or the last one.
  std::int64_t periodsSent() const;

 signals:
  // Keyed or released, a period sent, sending started or stopped.
  void changed();
  // Sending on demand has started.
  void started();
  // The output has stopped: on Stop or when the periods asked for were sent
  // (`error` empty), or because keying or the sound output failed.
  void stopped(const QString& error);

 private:
  enum class Mode { Idle, Continuous, Periods };

  void stopOutput();
  void halt(const QString& error);

  AudioOutput& audio_;
  MakePeriod makePeriod_;
  std::unique_ptr<TransmitterKey> key_;
  OutputKeyer keyer_;
  QAudioDevice device_;
  Mode mode_ = Mode::Idle;
  std::int64_t requested_ = 0;      // periods asked for
  std::int64_t first_ = 0;          // the stream sample the periods asked for begin at
  std::int64_t queued_ = 0;         // of them, made and queued
  std::int64_t firstHandover_ = 0;  // the output's handover count before the first picture period
  std::int64_t sentWhenStopped_ = 0;
};

}  // namespace kal
