// Keying through hamlib: the radio's own command set on its CAT port (a model
// number, a serial device and a speed), or a rigctld daemon reached over the
// network, which is hamlib's network radio model with the address as its port.
#pragma once

#include <string>

#include "keying/transmitter_key.h"

struct s_rig;

namespace kal {

struct HamlibRadio {
  int model = 0;     // hamlib's model number
  std::string port;  // serial device, or HOST:PORT of a rigctld daemon
  int speed = 0;     // serial speed in baud; 0 keeps the model's default

  // A rigctld daemon at `address` (HOST:PORT).
  static HamlibRadio rigctld(std::string address);
  bool isRigctld() const;
};

class HamlibKey final : public TransmitterKey {
 public:
  explicit HamlibKey(HamlibRadio radio);
  ~HamlibKey() override;
  HamlibKey(const HamlibKey&) = delete;
  HamlibKey& operator=(const HamlibKey&) = delete;

  bool open(std::string* error) override;
  void close() override;
  bool isOpen() const override { return rig_ != nullptr; }
  bool keyOn(std::string* error) override;
  bool keyOff(std::string* error) override;
  KeyState state() override;
  bool readsBack() const override { return true; }
  std::string name() const override;

 private:
  bool setPtt(bool on, std::string* error);
  std::string fail(const std::string& what, int code) const;

  HamlibRadio radio_;
  std::string modelName_;
  s_rig* rig_ = nullptr;
  bool keyed_ = false;  // keyed by this object and not yet released
};

}  // namespace kal
