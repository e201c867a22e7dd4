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

struct KeySpec {
  enum class Kind { Rts, Dtr, Cat, Rigctld };
  Kind kind = Kind::Rts;
  std::string port;  // device path, or HOST:PORT for rigctld
  int model = 0;     // cat: hamlib's model number
  int speed = 0;     // cat: baud, 0 for the model's default

  // The spec written back in the form parsed.
  std::string text() const;
  friend bool operator==(const KeySpec&, const KeySpec&) = default;
};

inline constexpr int kRigctldDefaultPort = 4532;

// Parses a spec; nullopt with a one-line reason when it is malformed. A
// DEVICE whose last ":"-separated part is all digits takes that part as the
// speed.
std::optional<KeySpec> parseKeySpec(std::string_view text, std::string* error);

// The key a spec describes, not yet open.
std::unique_ptr<TransmitterKey> makeTransmitterKey(const KeySpec& spec);

}  // namespace kal
