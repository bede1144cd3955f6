// Sound on SDL_mixer: clips loaded by resource path ("Sounds/..."), and audio sources (a
// component) that play a clip (looping or not, from a start position, paused and resumed) and
// overlapping one-shots. Without an audio device everything runs silently: sources keep their
// state and counts, nothing is heard, nothing fails.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/node.hpp"

struct Mix_Chunk;

namespace ui {

class Audio {
 public:
  // Opens the output device (driver chosen by SDL, e.g. $SDL_AUDIODRIVER). On failure logs one
  // warning and stays silent. Returns true when sound will be heard.
  static bool Open();
  static void Close();
  static bool IsSilent();
};

class AudioClip {
 public:
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // Loads a clip by resource path (".ogg", ".wav", ".mp3" tried); cached while in use. Null
  // when the file does not exist. In silent mode the clip exists but holds no samples.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  const std::string& Path() const { return path_; }
  // Length in seconds (0 when unknown: silent mode).
  double Length() const { return length_; }
  Mix_Chunk* Chunk() const { return chunk_; }

 private:
  AudioClip() = default;
  std::string path_;
  Mix_Chunk* chunk_ = nullptr;
  double length_ = 0;
};

class AudioSource : public Component {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  void SetClip(std::shared_ptr<AudioClip> clip);
  const std::shared_ptr<AudioClip>& GetClip() const { return clip_; }
  void SetLoop(bool on) { loop_ = on; }
  bool GetLoop() const { return loop_; }
  // 0..1 (1 by default); applies to the playing clip at once.
  void SetVolume(float volume);
  float GetVolume() const { return volume_; }
  // Start position in seconds: used by the next Play, or seeks the clip that is playing.
  void SetTime(double seconds);
  double GetTime() const { return startTime_; }

  // Plays the clip from the start position (restarting it when already playing).
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Plays a clip once over whatever is playing (volume x scale).
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);

  bool IsPlaying() const;
  bool IsPaused() const { return paused_; }
  // Counts for tests and logs (kept in silent mode too).
  int PlayCount() const { return playCount_; }
  int OneShotCount() const { return oneShotCount_; }
  const std::string& LastOneShot() const { return lastOneShot_; }

 protected:
  void OnDestroy() override { Stop(); }

 private:
  void Halt();
  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1;
  double startTime_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  int channel_ = -1;
  Mix_Chunk* playingChunk_ = nullptr;
  Mix_Chunk* offsetChunk_ = nullptr;  // a view of the clip from the start position
  struct OneShot {
    int channel;
    Mix_Chunk* chunk;
    std::shared_ptr<AudioClip> clip;  // kept alive while it may play
  };
  std::vector<OneShot> oneShots_;
  int playCount_ = 0;
  int oneShotCount_ = 0;
  std::string lastOneShot_;
};

}  // namespace ui
