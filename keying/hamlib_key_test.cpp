// Keying through hamlib for real: the dummy radio in this process and behind a
// rigctld daemon, with the state read back from the radio by a second
// connection; the errors when there is nobody to talk to.
#include "keying/hamlib_key.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "keying/key_method.h"
#include "keying/radio_models.h"
#include "keying/rigctld_process.h"

namespace kal {
namespace {

// Hamlib's dummy model. It accepts /dev/null as its port, so these tests key a radio without any
// hardware.
constexpr int kDummyModel = 1;

TEST(HamlibKey, KeysTheDummyRadioAndReadsTheStateBack) {
  HamlibKey key(HamlibRadio{kDummyModel, "/dev/null", 0});
  // Before open there is no rig, so state() reports Unknown rather than Off.
  EXPECT_EQ(key.state(), KeyState::Unknown);
  std::string error;
  ASSERT_TRUE(key.open(&error)) << error;
  EXPECT_EQ(key.state(), KeyState::Off);
  ASSERT_TRUE(key.keyOn(&error)) << error;
  EXPECT_EQ(key.state(), KeyState::On);
  ASSERT_TRUE(key.keyOff(&error)) << error;
  EXPECT_EQ(key.state(), KeyState::Off);
  // name() joins the model name from radioModelName with the port. A speed of 0 adds no baud part.
  EXPECT_EQ(key.name(), "Hamlib Dummy on /dev/null");
}

TEST(HamlibKey, KeysThroughRigctldAndReleasesOnClose) {
  testing::RigctldProcess daemon;
  if (!daemon.running()) GTEST_SKIP() << "rigctld is not installed or did not start";
  // The key is built from method text, so parseKeyMethod and makeTransmitterKey take part too. The
  // observer is a second connection to the same daemon. Because open() turns off hamlib's cache,
  // it reads the daemon's real state.
  auto key = makeTransmitterKey(*parseKeyMethod("rigctld:" + daemon.address(), nullptr));
  HamlibKey observer(HamlibRadio::rigctld(daemon.address()));  // another program on the same daemon
  std::string error;
  ASSERT_TRUE(key->open(&error)) << error;
  ASSERT_TRUE(observer.open(&error)) << error;
  EXPECT_EQ(key->name(), "rigctld at " + daemon.address());
  EXPECT_TRUE(key->readsBack());

  ASSERT_TRUE(key->keyOn(&error)) << error;
  EXPECT_EQ(key->state(), KeyState::On);
  EXPECT_EQ(observer.state(), KeyState::On);
  ASSERT_TRUE(key->keyOff(&error)) << error;
  EXPECT_EQ(observer.state(), KeyState::Off);

  // Let go while keyed: the radio is released first.
  ASSERT_TRUE(key->keyOn(&error)) << error;
  EXPECT_EQ(observer.state(), KeyState::On);
  // close() while keyed releases the key through setPtt before rig_close, so the observer sees
  // Off. Afterwards rig_ is null, and state() is Unknown.
  key->close();
  EXPECT_EQ(observer.state(), KeyState::Off);
  EXPECT_EQ(key->state(), KeyState::Unknown);
}

TEST(HamlibKey, NobodyToTalkToGivesAClearError) {
  // A free local port with nothing listening, so rig_open cannot connect.
  const std::string address = "127.0.0.1:" + std::to_string(testing::freeLocalPort());
  struct Case {
    HamlibRadio radio;
    std::string starts;
  };
  // Each case fails at a different step of open(): connecting, rig_init with an unknown model, and
  // the empty-port check that comes before rig_init.
  const Case cases[] = {
      {HamlibRadio::rigctld(address), "rigctld at " + address + ": cannot reach the radio: "},
      {HamlibRadio{99999999, "/dev/ttyUSB0", 0}, "hamlib has no radio model 99999999"},
      {HamlibRadio{kDummyModel, "", 0}, "Hamlib Dummy on : no port given"},
  };
  for (const Case& c : cases) {
    HamlibKey key(c.radio);
    std::string error;
    EXPECT_FALSE(key.open(&error));
    // rfind(starts, 0) == 0 checks that the error begins with the expected text. In the rigctld
    // case, hamlib's message follows it, and fail() trims its line feed.
    EXPECT_EQ(error.rfind(c.starts, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // After a failed open, rig_ is still null, so keying reports "not connected" instead of
    // touching hamlib.
    EXPECT_FALSE(key.keyOn(&error));
    EXPECT_EQ(key.state(), KeyState::Unknown);
  }
}

TEST(RadioModels, HamlibsListSortedAndSearchable) {
  const auto& models = radioModels();
  ASSERT_GT(models.size(), 100u);
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // Makers are compared in lower case, so the list may be sorted without regard to case.
  for (std::size_t i = 1; i < models.size(); ++i)
    EXPECT_LE(lower(models[i - 1].maker), lower(models[i].maker)) << models[i].label();
  // The query differs in case from "Hamlib Dummy" and must still find model 1.
  const auto dummy = findRadioModels("hamlib DUMMY");
  ASSERT_FALSE(dummy.empty());
  EXPECT_TRUE(std::any_of(dummy.begin(), dummy.end(), [](const RadioModel& m) { return m.number == kDummyModel; }));
  EXPECT_EQ(radioModelName(kDummyModel), "Hamlib Dummy");
  EXPECT_EQ(radioModelName(99999999), "radio model 99999999");
  // An empty query matches every model.
  EXPECT_EQ(findRadioModels("").size(), models.size());
  EXPECT_TRUE(findRadioModels("no such radio at all").empty());
}

}  // namespace
}  // namespace kal
