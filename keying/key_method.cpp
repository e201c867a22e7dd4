/*
 * Parses the one-word keying method into a KeyMethod, writes a KeyMethod back as text, and turns a
 * KeyMethod into a TransmitterKey that is not yet open. parseKeyMethod splits the text at its
 * first colon into a kind and the rest, then checks the rest by the rules of that kind. Each
 * refusal goes through refuse, which fills the optional error and returns nullopt. text() writes
 * the fields in the order parseKeyMethod reads them. Rts and Dtr methods become a SerialLineKey
 * over a new PosixSerialPort, and Cat and Rigctld methods become a HamlibKey.
 */
#include "keying/key_method.h"

#include <charconv>

#include "keying/hamlib_key.h"
#include "keying/serial_line_key.h"
#include "platform/serial/port_name.h"
#include "platform/serial/posix_serial_port.h"

namespace kal {

namespace {

// A decimal number in [min, max] without sign or spaces.
std::optional<int> number(std::string_view text, int min, int max) {
  int value = 0;
  // Text longer than nine characters is refused outright. Nine digits always fit in an int, and no
  // max passed here has more than eight digits.
  if (text.empty() || text.size() > 9) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars for an int accepts a leading '-', so it is refused here explicitly. end must reach
  // the end of the text, so "45x" fails even though "45" was read.
  if (ec != std::errc() || end != text.data() + text.size() || text.front() == '-' || value < min || value > max)
    return std::nullopt;
  return value;
}

std::optional<KeyMethod> refuse(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::string KeyMethod::text() const {
  switch (kind) {
    case Kind::Rts: return "rts:" + port;
    case Kind::Dtr: return "dtr:" + port;
    case Kind::Rigctld: return "rigctld:" + port;
    // Cat leaves the switch to build the model part and the port. The speed is added only when it
    // is above 0: model 3073, port /dev/ttyUSB0 and speed 19200 give
    // "cat:3073:/dev/ttyUSB0:19200".
    case Kind::Cat: break;
  }
  std::string text = "cat:" + std::to_string(model) + ":" + port;
  if (speed > 0) text += ":" + std::to_string(speed);
  return text;
}

std::optional<KeyMethod> parseKeyMethod(std::string_view text, std::string* error) {
  // The text in quotes begins every reason, so a refusal names what was given.
  const std::string quoted = "\"" + std::string(text) + "\"";
  // Only the first colon separates the kind; the rest may hold more colons, as HOST:PORT and
  // by-path device names do.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos)
    return refuse(error, quoted + ": give rts:PORT, dtr:PORT, cat:MODEL:DEVICE[:SPEED] or rigctld:HOST:PORT");
  const std::string_view kind = text.substr(0, colon);
  const std::string_view rest = text.substr(colon + 1);
  KeyMethod method;
  if (kind == "rts" || kind == "dtr") {
    method.kind = kind == "rts" ? KeyMethod::Kind::Rts : KeyMethod::Kind::Dtr;
    // The port given is turned into a device path by serialDevicePath, and the method stores that
    // result rather than the text given ("rts:1" stores /dev/ttyS0).
    const auto device = serialDevicePath(rest);
    if (!device) return refuse(error, quoted + ": the port is a device path (/dev/ttyUSB0) or a number N for COM N");
    method.port = *device;
    return method;
  }
  if (kind == "rigctld") {
    method.kind = KeyMethod::Kind::Rigctld;
    // The port number follows the last colon, so any colons in the host stay part of it. last == 0
    // means an empty host, as in "rigctld::4532". The whole rest, host and port, becomes the
    // method's port.
    const auto last = rest.rfind(':');
    if (last == std::string_view::npos || last == 0 || !number(rest.substr(last + 1), 1, 65535))
      return refuse(error, quoted + ": give the daemon as rigctld:HOST:PORT, e.g. rigctld:localhost:" +
                               std::to_string(kRigctldDefaultPort));
    method.port = std::string(rest);
    return method;
  }
  if (kind == "cat") {
    method.kind = KeyMethod::Kind::Cat;
    const auto modelEnd = rest.find(':');
    // Without a second colon, modelEnd is npos and substr takes the whole rest, so "cat:3073"
    // gives a valid model; the npos check still refuses it. "cat:3073:" is refused because no
    // device follows.
    const auto model = number(rest.substr(0, modelEnd), 1, 99999999);
    if (!model || modelEnd == std::string_view::npos || modelEnd + 1 == rest.size())
      return refuse(
          error,
          quoted + ": give cat:MODEL:DEVICE[:SPEED] with hamlib's model number, e.g. cat:3073:/dev/ttyUSB0:19200");
    method.model = *model;
    std::string_view device = rest.substr(modelEnd + 1);
    // Only an all-digit last part is taken as the speed; any other last part stays in the device
    // name, which keeps by-path names whole. An all-digit part outside 50..10000000, such as ":9",
    // is refused rather than kept in the name.
    if (const auto last = device.rfind(':'); last != std::string_view::npos) {
      const std::string_view tail = device.substr(last + 1);
      if (!tail.empty() && tail.find_first_not_of("0123456789") == std::string_view::npos) {
        const auto speed = number(tail, 50, 10000000);
        if (!speed) return refuse(error, quoted + ": the speed must be a number of baud, e.g. 9600");
        method.speed = *speed;
        device = device.substr(0, last);
      }
    }
    // "cat:3073::19200" comes here: once the speed is taken off, the device is empty.
    if (device.empty()) return refuse(error, quoted + ": no device given");
    method.port = std::string(device);
    return method;
  }
  return refuse(error, quoted + ": unknown way of keying \"" + std::string(kind) + "\" (rts, dtr, cat or rigctld)");
}

std::unique_ptr<TransmitterKey> makeTransmitterKey(const KeyMethod& method) {
  switch (method.kind) {
    case KeyMethod::Kind::Rts:
      return std::make_unique<SerialLineKey>(std::make_unique<PosixSerialPort>(), SerialLine::Rts, method.port);
    case KeyMethod::Kind::Dtr:
      return std::make_unique<SerialLineKey>(std::make_unique<PosixSerialPort>(), SerialLine::Dtr, method.port);
    case KeyMethod::Kind::Rigctld: return std::make_unique<HamlibKey>(HamlibRadio::rigctld(method.port));
    // Cat leaves the switch to the final return, so every Kind yields a key.
    case KeyMethod::Kind::Cat: break;
  }
  return std::make_unique<HamlibKey>(HamlibRadio{method.model, method.port, method.speed});
}

}  // namespace kal
