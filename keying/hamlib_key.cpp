#include "keying/hamlib_key.h"

#include <hamlib/rig.h>

#include "keying/radio_models.h"

namespace kal {

HamlibRadio HamlibRadio::rigctld(std::string address) {
  return HamlibRadio{RIG_MODEL_NETRIGCTL, std::move(address), 0};
}

bool HamlibRadio::isRigctld() const { return model == RIG_MODEL_NETRIGCTL; }

HamlibKey::HamlibKey(HamlibRadio radio) : radio_(std::move(radio)) {
  quietHamlib();
  modelName_ = radio_.isRigctld() ? std::string("rigctld") : radioModelName(radio_.model);
}

HamlibKey::~HamlibKey() { close(); }

std::string HamlibKey::name() const {
  if (radio_.isRigctld()) return "rigctld at " + radio_.port;
  std::string text = modelName_ + " on " + radio_.port;
  if (radio_.speed > 0) text += " at " + std::to_string(radio_.speed) + " baud";
  return text;
}

std::string HamlibKey::fail(const std::string& what, int code) const {
  std::string text = name() + ": " + what;
  if (code != RIG_OK) {
    text += ": ";
    text += rigerror2(code);
    // hamlib's messages end with a line feed; the messages here are one line.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  }
  return text;
}

bool HamlibKey::open(std::string* error) {
  close();
  auto refuse = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  if (radio_.port.empty()) return refuse(name() + ": no port given");
  RIG* rig = rig_init(static_cast<rig_model_t>(radio_.model));
  if (!rig) return refuse("hamlib has no radio model " + std::to_string(radio_.model));
  auto setConf = [&](const char* token, const std::string& value) {
    return rig_set_conf(rig, rig_token_lookup(rig, token), value.c_str());
  };
  int code = setConf("rig_pathname", radio_.port);
  if (code == RIG_OK && radio_.speed > 0) code = setConf("serial_speed", std::to_string(radio_.speed));
  // Keyed by command: through the radio's CAT port, not by a control line
  // of it. A rigctld daemon keys the way it was started to.
  if (code == RIG_OK && !radio_.isRigctld()) code = setConf("ptt_type", "RIG");
  if (code != RIG_OK) {
    rig_cleanup(rig);
    return refuse(fail("cannot set up the port", code));
  }
  code = rig_open(rig);
  if (code != RIG_OK) {
    rig_cleanup(rig);
    return refuse(fail("cannot reach the radio", code));
  }
  // The state is read from the radio every time, never from hamlib's cache:
  // another program on the same radio or daemon may have changed it.
  rig_set_cache_timeout_ms(rig, HAMLIB_CACHE_ALL, 0);
  rig_ = rig;
  keyed_ = false;
  // Start unkeyed whatever state the radio was left in. Some radios refuse
  // the command while receiving; that is no reason to give up the radio.
  rig_set_ptt(rig_, RIG_VFO_CURR, RIG_PTT_OFF);
  return true;
}

void HamlibKey::close() {
  if (!rig_) return;
  if (keyed_) setPtt(false, nullptr);
  rig_close(rig_);
  rig_cleanup(rig_);
  rig_ = nullptr;
  keyed_ = false;
}

bool HamlibKey::setPtt(bool on, std::string* error) {
  if (!rig_) {
    if (error) *error = name() + ": not connected";
    return false;
  }
  const int code = rig_set_ptt(rig_, RIG_VFO_CURR, on ? RIG_PTT_ON : RIG_PTT_OFF);
  if (code != RIG_OK) {
    if (error) *error = fail(on ? "the transmitter cannot be keyed" : "the transmitter cannot be released", code);
    return false;
  }
  keyed_ = on;
  return true;
}

bool HamlibKey::keyOn(std::string* error) { return setPtt(true, error); }

bool HamlibKey::keyOff(std::string* error) { return setPtt(false, error); }

KeyState HamlibKey::state() {
  if (!rig_) return KeyState::Unknown;
  ptt_t ptt = RIG_PTT_OFF;
  if (rig_get_ptt(rig_, RIG_VFO_CURR, &ptt) != RIG_OK) return KeyState::Unknown;
  return ptt == RIG_PTT_OFF ? KeyState::Off : KeyState::On;
}

}  // namespace kal
