// Audio sources: silent mode without a device, and with SDL's dummy driver looping, pausing,
// start positions and overlapping one-shots.
#include "platform/ui/audio.hpp"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/ui/resources.hpp"
#include "platform/ui/stage.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;

// Writes a 16-bit stereo 44.1 kHz sine of `seconds` as a WAV file.
void WriteWav(const fs::path& file, double seconds) {
  // The frame count is truncated to a whole number, and a frame is two 16-bit samples, so 0.5 s
  // gives 22050 frames and 88200 bytes of sample data.
  const std::uint32_t rate = 44100, frames = static_cast<std::uint32_t>(seconds * rate);
  const std::uint32_t bytes = frames * 4;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus the samples.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // The amplitude of 3000 stays well inside the 16-bit range. The cast to unsigned keeps the bit
    // pattern, and the same sample is written twice, for left and right.
    const auto s = static_cast<std::int16_t>(3000 * std::sin(i * 0.05));
    u16(static_cast<std::uint16_t>(s));
    u16(static_cast<std::uint16_t>(s));
  }
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test runs out of each other's folders.
    root_ = fs::temp_directory_path() / ("orvane-audio-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Sounds/Effects/Match");
    WriteWav(root_ / "Sounds/Effects/Match/draw.wav", 0.5);
    WriteWav(root_ / "Sounds/Effects/Match/drum-roll.wav", 2.0);
    oldRoot_ = Resources::Root();
    Resources::SetRoot(root_);
  }
  void TearDown() override {
    // The mixer is shared by the whole process, and a test may begin by asserting silence, so a
    // device opened by one test must not stay open for the next.
    Audio::Close();
    Resources::SetRoot(oldRoot_);
    fs::remove_all(root_);
  }
  fs::path root_, oldRoot_;
};

TEST_F(AudioTest, WithoutADeviceSourcesKeepTheirStateSilently) {
  ASSERT_TRUE(Audio::IsSilent());
  Stage stage;
  auto& source = stage.GetScreenRoot().AddChild("Sound").AddComponent<AudioSource>();
  auto clip = AudioClip::Load("Sounds/Effects/Match/draw");
  ASSERT_TRUE(clip);
  EXPECT_EQ(AudioClip::Load("Sounds/Effects/Match/nothing"), nullptr);
  source.SetClip(clip);
  source.SetLoop(true);
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  // Pausing and resuming change the reported state even though no device is there to play
  // anything.
  source.Pause();
  EXPECT_FALSE(source.IsPlaying());
  source.UnPause();
  EXPECT_TRUE(source.IsPlaying());
  source.PlayOneShot(clip);
  source.PlayOneShot(clip);
  EXPECT_EQ(source.OneShotCount(), 2);
  EXPECT_EQ(source.LastOneShot(), "Sounds/Effects/Match/draw");
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  // Neither UnPause nor the two one-shots count as plays; only the single Play call does.
  EXPECT_EQ(source.PlayCount(), 1);
}

TEST_F(AudioTest, WithADeviceClipsLoopPauseResumeStartLateAndOverlap) {
  // A machine without an audio driver skips the test instead of failing it.
  if (!Audio::Open()) GTEST_SKIP() << "no audio driver here (set SDL_AUDIODRIVER=dummy)";
  Stage stage;
  auto& music = stage.GetScreenRoot().AddChild("Music").AddComponent<AudioSource>();
  auto& effects = stage.GetScreenRoot().AddChild("Effects").AddComponent<AudioSource>();
  auto clip = AudioClip::Load("Sounds/Effects/Match/draw");
  auto roll = AudioClip::Load("Sounds/Effects/Match/drum-roll");
  ASSERT_TRUE(clip && clip->Chunk());
  EXPECT_NEAR(clip->Length(), 0.5, 0.01);

  music.SetClip(roll);
  music.SetLoop(true);
  music.SetVolume(0.3f);
  music.Play();
  EXPECT_TRUE(music.IsPlaying());
  music.Pause();
  EXPECT_FALSE(music.IsPlaying());
  // Channel -1 asks SDL_mixer about all channels, so this counts exactly one paused channel: the
  // music's.
  EXPECT_EQ(Mix_Paused(-1), 1);
  music.UnPause();
  EXPECT_TRUE(music.IsPlaying());

  effects.PlayOneShot(clip);
  effects.PlayOneShot(clip);
  EXPECT_GE(Mix_Playing(-1), 3);  // the music and two overlapping effects

  // A start position past the end plays nothing; one inside plays.
  auto& drum = stage.GetScreenRoot().AddChild("Drum").AddComponent<AudioSource>();
  drum.SetClip(roll);
  // The roll lasts 2 s, so starting at 5 s leaves nothing to play, while 1.5 s leaves half a
  // second.
  drum.SetTime(5);
  drum.Play();
  EXPECT_FALSE(drum.IsPlaying());
  drum.SetTime(1.5);
  drum.Play();
  EXPECT_TRUE(drum.IsPlaying());

  // Each source has to be stopped: the looping music would never end by itself, and one channel
  // still sounding would keep the total above zero.
  music.Stop();
  effects.Stop();
  drum.Stop();
  EXPECT_EQ(Mix_Playing(-1), 0);
}

}  // namespace
}  // namespace ui
