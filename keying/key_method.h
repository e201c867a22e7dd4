// The way of keying, written as one word for command lines:
//   rts:PORT  dtr:PORT                 a serial port's control line (a device
//                                      path, or N for COM N)
//   cat:MODEL:DEVICE[:SPEED]           hamlib radio model MODEL on its CAT port
//   rigctld:HOST:PORT                  a rigctld daemon
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "keying/transmitter_key.h"

namespace kal {

struct KeyMethod {
  enum class Kind { Rts, Dtr, Cat, Rigctld };
  Kind kind = Kind::Rts;
  std::string port;  // device path, or HOST:PORT for rigctld
  int model = 0;     // cat: hamlib's model number
  int speed = 0;     // cat: baud, 0 for the model's default

  // The method written back in the form parsed.
  std::string text() const;
  friend bool operator==(const KeyMethod&, const KeyMethod&) = default;
};

inline constexpr int kRigctldDefaultPort = 4532;

// Parses a method; nullopt with a one-line reason when it is malformed. A
// DEVICE whose last ":"-separated part is all digits takes that part as the
// speed.
std::optional<KeyMethod> parseKeyMethod(std::string_view text, std::string* error);

// The key a method describes, not yet open.
std::unique_ptr<TransmitterKey> makeTransmitterKey(const KeyMethod& method);

}  // namespace kal
