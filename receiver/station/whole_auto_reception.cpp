// The station's decoder: the whole-picture receiver, which finds the channel
// shift, the picture boundaries and the sample clock by itself.
#include "receiver/station/auto_reception.h"
#include "receiver/whole/whole_receiver.h"

namespace kal {

namespace {

class WholeAutoReception : public AutoReception {
 public:
  // The constructor goes through reset, so receiver_ holds a receiver from construction on.
  WholeAutoReception() { reset(); }

  // Replaces the whole receiver, dropping its tracker state and any picture still being received.
  void reset() override { receiver_ = std::make_unique<WholeReceiver>(); }

  void push(std::span<const std::int16_t> samples, std::vector<StationPicture>& done) override {
    // pictures_ is cleared scratch space for each call; done is only appended to, so the caller
    // decides when it empties.
    pictures_.clear();
    receiver_->push(samples, pictures_);
    for (const WholePicture& p : pictures_) {
      StationPicture& out = done.emplace_back();
      out.number = p.number;
      out.startSeconds = p.startSeconds;
      out.shiftHz = p.shiftHz;
      out.ppm = p.ppm;
      out.quality = p.quality;
      // Checks at compile time that the two pixel buffers have the same size before the copy.
      static_assert(sizeof out.rgb == sizeof p.rgb);
      out.rgb = p.rgb;
    }
  }

  TuningStatus tuning() const override {
    TuningStatus status;
    const ShiftTracker& tracker = receiver_->tracker();
    // Until the tracker has started, the status keeps its default-constructed values.
    if (!tracker.started()) return status;
    status.shiftHz = receiver_->shiftHz();
    status.confidence = tracker.confidence();
    switch (tracker.state()) {
      case LockState::Searching: status.lock = TuningLock::Searching; break;
      case LockState::Locking: status.lock = TuningLock::Locking; break;
      case LockState::Locked: status.lock = TuningLock::Locked; break;
    }
    return status;
  }

  // Gives 0 Hz until the tracker has started, rather than an unsettled shift.
  double channelShiftHz() const override { return receiver_->tracker().started() ? receiver_->shiftHz() : 0.0; }

 private:
  std::unique_ptr<WholeReceiver> receiver_;
  std::vector<WholePicture> pictures_;
};

}  // namespace

// The class sits in an unnamed namespace, so this factory is the only way other files can create
// it.
std::unique_ptr<AutoReception> makeAutoReception() { return std::make_unique<WholeAutoReception>(); }

}  // namespace kal
