// Tests of the sound switches on device preference storage.
#include "shell/sound/user_preferences.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using Orvane::Scripts::Common::UserPreferences;
namespace fs = std::filesystem;

// Checks how the music and effect switches are read from, written to and announced over a
// preference file. Most cases build UserPreferences on a storage object of their own, while the
// last one goes through the shared instance and the device path. A temporary file, removed before
// and after each test, keeps stored values from leaking between them.
class UserPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing a file.
    file_ = fs::temp_directory_path() / ("orvane-user-prefs-" + std::to_string(::getpid()) + ".json");
    fs::remove(file_);
  }
  void TearDown() override { fs::remove(file_); }
  fs::path file_;
};

TEST_F(UserPreferencesTest, OnlyAStoredOneOrNothingCountsAsOn) {
  struct Case {
    std::optional<int> stored;
    bool on;
  };
  // The values 2 and -1 show that on means exactly 1, not just any non-zero number.
  for (const Case& c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    fs::remove(file_);
    ui::Preferences storage(file_);
    if (c.stored) {
      storage.SetInt("BGM", *c.stored);
      storage.SetInt("SE", *c.stored);
    }
    const UserPreferences prefs(storage);
    // In the failure text, 99 stands for the case where nothing was stored.
    EXPECT_EQ(prefs.GetBGMEnabled(), c.on) << c.stored.value_or(99);
    EXPECT_EQ(prefs.GetSEEnabled(), c.on) << c.stored.value_or(99);
    EXPECT_EQ(prefs.BGMEnabled.Value(), c.on);
    EXPECT_EQ(prefs.SEEnabled.Value(), c.on);
  }
}

TEST_F(UserPreferencesTest, SettingAStoresOneOrZeroThenPublishes) {
  ui::Preferences storage(file_);
  UserPreferences prefs(storage);
  std::vector<bool> music, effects;
  auto a = prefs.BGMEnabled.Subscribe([&](const bool& v) { music.push_back(v); });
  // The first call comes on subscribing, before anything is stored; GetInt then returns its
  // default 1, which matches the initial true.
  auto b = prefs.SEEnabled.Subscribe([&](const bool& v) {
    // The value is stored before it is published.
    EXPECT_EQ(storage.GetInt("SE", 1), v ? 1 : 0);
    effects.push_back(v);
  });
  prefs.SetBGMEnabled(false);
  prefs.SetSEEnabled(false);
  prefs.SetSEEnabled(true);
  EXPECT_EQ(storage.GetInt("BGM"), 0);
  EXPECT_EQ(storage.GetInt("SE"), 1);
  // The leading true is the current value delivered on subscribing; only the false comes from the
  // setter.
  EXPECT_EQ(music, (std::vector<bool>{true, false}));
  EXPECT_EQ(effects, (std::vector<bool>{true, false, true}));
  // Kept on the device: a new store on the same file reads the same switches.
  ui::Preferences again(file_);
  EXPECT_FALSE(UserPreferences(again).GetBGMEnabled());
  EXPECT_TRUE(UserPreferences(again).GetSEEnabled());
}

TEST_F(UserPreferencesTest, TheInstanceUsesTheDeviceStorage) {
  ui::Preferences::SetDevicePath(file_);
  // Drops an instance that may have been built on another path, so the next Instance() reads from
  // file_.
  UserPreferences::ResetInstance();
  UserPreferences::Instance().SetBGMEnabled(false);
  EXPECT_EQ(ui::Preferences::Device().GetInt("BGM"), 0);
  EXPECT_EQ(&UserPreferences::Instance(), &UserPreferences::Instance());
  // Forces a rebuild, so the false checked next has to come from storage and not from memory.
  UserPreferences::ResetInstance();
  EXPECT_FALSE(UserPreferences::Instance().BGMEnabled.Value());
  // Leaves no instance behind that was built on this test's file.
  UserPreferences::ResetInstance();
}

}  // namespace
