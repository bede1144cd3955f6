// Tests of the sound manager on a headless app with silent audio and the built sound clips.
#include "shell/sound/sound_manager.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "platform/ui/audio.hpp"
#include "platform/ui/resources.hpp"
#include "shell/sound/user_preferences.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"

namespace {

using Orvane::Scripts::Common::BGMType;
using Orvane::Scripts::Common::SEType;
using Orvane::Scripts::Common::SETypeCount;
using Orvane::Scripts::Common::SoundManager;
using Orvane::Scripts::Common::UserPreferences;

// Checks the sound manager by what its three audio sources report: play counts, loaded clips,
// one-shot effects and volumes. Music requests and the on/off switches in UserPreferences meet in
// the manager, and a change of the music switch needs a main-loop frame to arrive. The last tests
// leave playback aside and check the clip tables against the built WAV files, reading each length
// from the file header.
class SoundManagerTest : public shell_testing::ShellUiTest {};

TEST_F(SoundManagerTest, SetsUpLoopingMusicAndTheVolumes) {
  SoundManager& sound = MakeSoundManager();
  // Stops the test if a source is absent, because the lines below dereference all three.
  ASSERT_TRUE(sound.BGMAudioSource() && sound.SEAudioSource() && sound.DrumrollAudioSource());
  EXPECT_TRUE(sound.BGMAudioSource()->GetLoop());
  EXPECT_FLOAT_EQ(sound.BGMAudioSource()->GetVolume(), 0.3f);
  EXPECT_FLOAT_EQ(sound.SEAudioSource()->GetVolume(), 0.7f);
  EXPECT_FLOAT_EQ(sound.DrumrollAudioSource()->GetVolume(), 1.0f);
  EXPECT_FALSE(sound.CurrentBGM().has_value());
}

TEST_F(SoundManagerTest, TheSameMusicTwiceStartsOnceAndAnotherSwitchesClips) {
  SoundManager& sound = MakeSoundManager();
  ui::AudioSource& music = *sound.BGMAudioSource();
  sound.PlayBGM(BGMType::Battle);
  // Asking for the music that already plays must not restart it, so the count stays at 1 until
  // another type is requested.
  sound.PlayBGM(BGMType::Battle);
  EXPECT_EQ(music.PlayCount(), 1);
  ASSERT_TRUE(music.GetClip());
  EXPECT_EQ(music.GetClip()->Path(), "Sounds/BGM/Match/bgm1");
  sound.PlayBGM(BGMType::Opening);
  EXPECT_EQ(music.PlayCount(), 2);
  EXPECT_EQ(music.GetClip()->Path(), "Sounds/BGM/Opening/Casual - Level 1 (Loop_02)");
  EXPECT_EQ(sound.CurrentBGM(), BGMType::Opening);
}

TEST_F(SoundManagerTest, MusicAskedForWhileSwitchedOffIsDroppedAndTheLoadedClipResumes) {
  SoundManager& sound = MakeSoundManager();
  ui::AudioSource& music = *sound.BGMAudioSource();
  sound.PlayBGM(BGMType::Opening);
  UserPreferences::Instance().SetBGMEnabled(false);
  app().Frame(0);  // the switch reaches the manager on the main loop
  EXPECT_TRUE(music.IsPaused());
  // Dropped, not remembered: the current music stays Opening and nothing new is started, so
  // switching on again brings back Opening and not Battle.
  sound.PlayBGM(BGMType::Battle);
  EXPECT_EQ(sound.CurrentBGM(), BGMType::Opening);
  EXPECT_EQ(music.PlayCount(), 1);
  UserPreferences::Instance().SetBGMEnabled(true);
  app().Frame(0);
  EXPECT_FALSE(music.IsPaused());
  EXPECT_EQ(music.GetClip()->Path(), "Sounds/BGM/Opening/Casual - Level 1 (Loop_02)");
  // Still 1, which shows that the clip was unpaused and not started again from the beginning.
  EXPECT_EQ(music.PlayCount(), 1);
}

TEST_F(SoundManagerTest, MusicSwitchedOffFromTheStartNeverPlays) {
  // Set before the manager exists, so the manager has to read the stored state when it starts and
  // cannot rely on a change being announced.
  UserPreferences::Instance().SetBGMEnabled(false);
  SoundManager& sound = MakeSoundManager();
  sound.PlayBGM(BGMType::Opening);
  EXPECT_FALSE(sound.CurrentBGM().has_value());
  EXPECT_EQ(sound.BGMAudioSource()->PlayCount(), 0);
}

TEST_F(SoundManagerTest, EffectsOverlapAndFollowTheirSwitchButTheDrumRollDoesNot) {
  SoundManager& sound = MakeSoundManager();
  ui::AudioSource& effects = *sound.SEAudioSource();
  sound.PlaySE(SEType::CardSlide);
  sound.PlaySE(SEType::ButtonClick);
  // Both effects count although no frame ran between them: the second is added to the first and
  // does not replace it.
  EXPECT_EQ(effects.OneShotCount(), 2);
  EXPECT_EQ(effects.LastOneShot(), "Sounds/Effects/Common/UI_Click_Organic_mono");

  UserPreferences::Instance().SetSEEnabled(false);
  // No frame runs after the switch, so it must hold for the very next effect, unlike the music
  // pause, which arrives with a frame.
  sound.PlaySE(SEType::CardSlide);
  EXPECT_EQ(effects.OneShotCount(), 2);
  // The argument is the position in the clip to start from. With a roll of about 3.14 s, starting
  // at 0.84 leaves about 2.3 s to play.
  sound.PlayDrumRoll(0.84f);
  ui::AudioSource& drum = *sound.DrumrollAudioSource();
  EXPECT_EQ(drum.PlayCount(), 1);
  EXPECT_NEAR(drum.GetTime(), 0.84, 1e-6);
  EXPECT_EQ(drum.GetClip()->Path(), "Sounds/Effects/Match/drum-roll");
}

TEST_F(SoundManagerTest, UndefinedValuesPlayNothing) {
  SoundManager& sound = MakeSoundManager();
  // SETypeCount is one past the last effect, which makes it the smallest value above the valid
  // range; -1 below tests the other side.
  sound.PlaySE(static_cast<SEType>(SETypeCount));
  sound.PlayBGM(static_cast<BGMType>(7));
  EXPECT_EQ(sound.SEAudioSource()->OneShotCount(), 0);
  EXPECT_EQ(sound.BGMAudioSource()->PlayCount(), 0);
  EXPECT_FALSE(SoundManager::SEClipPath(static_cast<SEType>(-1)).has_value());
}

TEST_F(SoundManagerTest, TheFirstManagerSurvivesScreenChangesAndLaterCopiesLeave) {
  auto build = [](ui::Node& r) { r.AddChild("Sound").AddComponent<SoundManager>(); };
  LoadScreen("First", build);
  SoundManager* first = SoundManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(stage().IsKeptAcrossScreens(first->GetNode()));
  LoadScreen("Second", build);
  // Gives the copy built by Second time to remove itself before the managers are counted.
  app().Frame(0);
  EXPECT_EQ(SoundManager::Instance(), first);
  EXPECT_EQ(stage().FindComponents<SoundManager>().size(), 1u);
}

TEST_F(SoundManagerTest, TheTablesNameTheGameClips) {
  EXPECT_EQ(SoundManager::SEClipPath(SEType::ButtonClick), "Sounds/Effects/Common/UI_Click_Organic_mono");
  EXPECT_EQ(SoundManager::SEClipPath(SEType::TouchStart), "Sounds/Effects/Opening/tap-start");
  EXPECT_EQ(SoundManager::SEClipPath(SEType::SelectCharacter), "Sounds/Effects/Home/Collect 4");
  EXPECT_EQ(SoundManager::SEClipPath(SEType::Bust), "Sounds/Effects/Match/Boing sound 1");
  EXPECT_EQ(SoundManager::SEClipPath(SEType::SpellChangeTheGoal),
            "Sounds/Effects/Match/MAGIC_SPELL_Fast_Bolt_Metallic_Dirty_Tail_stereo");
  EXPECT_EQ(SoundManager::SEClipPath(SEType::MatchResultLose), "Sounds/Effects/Match/Lose sound 23");
}

// Seconds of a 16-bit PCM WAV file, from its header.
double WavSeconds(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Room for the plain 44-byte header only. The offsets used below hold when the data chunk
  // directly follows a 16-byte format chunk; extra chunks in between would shift the data size.
  unsigned char h[44];
  in.read(reinterpret_cast<char*>(h), 44);
  // A file shorter than the header sets the fail state, as does one that could not be opened; both
  // give -1.
  if (!in) return -1;
  // Joins four bytes with the lowest first, as WAV stores them: 88 58 01 00 in hex gives
  // 0x00015888, which is 88200.
  auto u32 = [&](int at) { return std::uint32_t(h[at]) | std::uint32_t(h[at + 1]) << 8 | std::uint32_t(h[at + 2]) << 16 | std::uint32_t(h[at + 3]) << 24; };
  const std::uint32_t byteRate = u32(28), dataBytes = u32(40);
  // Data size over bytes per second: 44100 bytes at 88200 per second last 0.5 s. A zero rate gives
  // -1 instead of a division by zero.
  return byteRate ? static_cast<double>(dataBytes) / byteRate : -1;
}

TEST_F(SoundManagerTest, EveryClipIsBuiltAndShort) {
  std::vector<std::string> paths = {*SoundManager::BGMClipPath(BGMType::Opening),
                                    *SoundManager::BGMClipPath(BGMType::Battle), SoundManager::DrumRollClipPath()};
  // Walks the effects by number, so the values must run from 0 without gaps and each needs a path,
  // because the optional is dereferenced directly.
  for (int i = 0; i < SETypeCount; ++i) paths.push_back(*SoundManager::SEClipPath(static_cast<SEType>(i)));
  for (const std::string& path : paths) {
    const auto file = ui::Resources::Resolve(path, {".wav"});
    ASSERT_TRUE(file) << path << " under " << ui::Resources::Root();
    const double seconds = WavSeconds(*file);
    // The lower bound also rejects the -1 that WavSeconds returns on failure.
    EXPECT_GT(seconds, 0.03) << path;
    // rfind with position 0 is a prefix test. Music may last up to 40 s, while effects and the
    // drum roll must stay under 3.2 s.
    EXPECT_LT(seconds, path.rfind("Sounds/BGM/", 0) == 0 ? 40.0 : 3.2) << path;
  }
  EXPECT_NEAR(WavSeconds(*ui::Resources::Resolve(SoundManager::DrumRollClipPath(), {".wav"})), 3.14, 0.01);
}

}  // namespace
