// SDL_mixer output with a silent fallback, clips and audio sources.
#include "platform/ui/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/ui/resources.hpp"

namespace ui {
namespace {

// Plays sound through SDL_mixer, with one process-wide open flag deciding whether mixer channels
// are touched; while it is clear, sources still update their state and counters. Audio::Open sets
// the flag once the device and its channels are ready, and Close clears it. AudioClip::Load hands
// out shared clips holding decoded samples, and an AudioSource plays a clip on a channel it
// remembers by number and chunk. The mixer reuses channels, so a source checks that pair before
// acting on a channel again. Open has to run before a clip is loaded for the clip to hold samples.
bool& IsOpen() {
  static bool open = false;
  return open;
}

// Weak entries let a clip's samples go when its last user drops it; the expired entry stays in the
// map until the same path is loaded again.
std::map<std::string, std::weak_ptr<AudioClip>>& ClipCache() {
  static std::map<std::string, std::weak_ptr<AudioClip>> cache;
  return cache;
}

constexpr int kChannels = 32;

// At 44100 Hz, 16-bit stereo this gives 44100 * 2 * 2 = 176400. It is 0 with no open device, so
// callers must check before dividing.
int BytesPerSecond() {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&freq, &format, &channels)) return 0;
  return freq * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
}

// One frame is a sample for each output channel, 4 bytes for 16-bit stereo. The fallback is 1, not
// 0, because Play divides by the result.
int BytesPerFrame() {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&freq, &format, &channels)) return 1;
  return std::max(1, channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8));
}

int ToMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// True when channel still plays chunk (and nobody else took the channel over).
bool Owns(int channel, Mix_Chunk* chunk) {
  // Mix_Playing also counts a paused channel as playing, so a paused source still owns its channel
  // and can be halted or have its volume changed.
  return IsOpen() && channel >= 0 && chunk && Mix_Playing(channel) && Mix_GetChunk(channel) == chunk;
}

}  // namespace

bool Audio::Open() {
  if (IsOpen()) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    spdlog::warn("ui: no audio device ({}); running silent", SDL_GetError());
    return false;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    spdlog::warn("ui: can't open audio output ({}); running silent", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(kChannels);
  // SDL_mixer marks a paused channel with the tick count, so a pause in the clock's very first
  // millisecond would do nothing; let the clock pass zero once.
  while (SDL_GetTicks() == 0) SDL_Delay(1);
  IsOpen() = true;
  return true;
}

void Audio::Close() {
  if (!IsOpen()) return;
  Mix_HaltChannel(-1);
  // From here on Owns is false for every stored channel number, so sources that outlive the device
  // make no calls on its channels.
  IsOpen() = false;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::IsSilent() { return !IsOpen(); }

// --- AudioClip
// ------------------------------------------------------------------------------------------------

// Freeing a chunk is safe after the device has closed (it only checks live channels).
AudioClip::~AudioClip() {
  if (chunk_) Mix_FreeChunk(chunk_);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  auto& cache = ClipCache();
  if (auto it = cache.find(path); it != cache.end()) {
    // A clip cached without samples is good enough only while the device is closed. Once it is
    // open, the file is loaded again and the new clip replaces the entry, while existing holders
    // keep the empty one.
    if (auto c = it->second.lock(); c && (c->chunk_ || !IsOpen())) return c;
  }
  auto file = Resources::Resolve(path, {".ogg", ".wav", ".mp3"});
  if (!file) {
    spdlog::warn("ui: no sound '{}' under '{}'", path, Resources::Root().string());
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->path_ = path;
  if (IsOpen()) {
    clip->chunk_ = Mix_LoadWAV(file->c_str());
    if (!clip->chunk_) {
      spdlog::error("ui: can't read sound '{}': {}", file->string(), Mix_GetError());
    } else if (int bps = BytesPerSecond(); bps > 0) {
      // Mix_LoadWAV has already converted the samples to the output format, so the device's byte
      // rate applies: 352800 bytes at 176400 per second is 2 seconds.
      clip->length_ = static_cast<double>(clip->chunk_->alen) / bps;
    }
  }
  cache[path] = clip;
  return clip;
}

// --- AudioSource
// --------------------------------------------------------------------------------------------------

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip_(other.clip_),
      loop_(other.loop_),
      volume_(other.volume_),
      startTime_(other.startTime_) {}

AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  // Must come before the old clip is released, since the channel and any offset chunk read from
  // that clip's buffer.
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (Owns(channel_, playingChunk_)) Mix_Volume(channel_, ToMixVolume(volume_));
}

void AudioSource::SetTime(double seconds) {
  startTime_ = std::max(0.0, seconds);
  if (playing_) Play();
}

void AudioSource::Halt() {
  if (Owns(channel_, playingChunk_)) Mix_HaltChannel(channel_);
  channel_ = -1;
  playingChunk_ = nullptr;
  // Freed only after the channel is halted. Mix_QuickLoad_RAW doesn't copy samples, so this
  // releases just the chunk header and leaves the clip's buffer alone.
  if (offsetChunk_) {
    Mix_FreeChunk(offsetChunk_);
    offsetChunk_ = nullptr;
  }
}

void AudioSource::Play() {
  Halt();
  paused_ = false;
  if (!clip_) {
    playing_ = false;
    return;
  }
  playing_ = true;
  ++playCount_;
  Mix_Chunk* chunk = clip_->Chunk();
  if (!IsOpen() || !chunk) return;
  if (startTime_ > 0) {
    // Rounds down to a whole frame; starting inside one would shift bytes between samples and
    // channels. With 4-byte frames at 176400 bytes per second, 0.1001 s gives 17657, which becomes
    // 17656.
    const Uint32 offset =
        static_cast<Uint32>(startTime_ * BytesPerSecond()) / BytesPerFrame() * BytesPerFrame();
    if (offset >= chunk->alen) {
      playing_ = false;
      return;
    }
    offsetChunk_ = Mix_QuickLoad_RAW(chunk->abuf + offset, chunk->alen - offset);
    if (offsetChunk_) chunk = offsetChunk_;
  }
  channel_ = Mix_PlayChannel(-1, chunk, loop_ ? -1 : 0);
  if (channel_ < 0) {
    spdlog::warn("ui: no free audio channel for '{}'", clip_->Path());
    return;
  }
  playingChunk_ = chunk;
  // A mixer channel keeps the volume of its previous use, so it is set on every start, once the
  // channel number is known.
  Mix_Volume(channel_, ToMixVolume(volume_));
}

void AudioSource::Stop() {
  Halt();
  for (const OneShot& s : oneShots_) {
    if (Owns(s.channel, s.chunk)) Mix_HaltChannel(s.channel);
  }
  oneShots_.clear();
  playing_ = false;
  paused_ = false;
}

void AudioSource::Pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  if (Owns(channel_, playingChunk_)) Mix_Pause(channel_);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  if (IsOpen() && channel_ >= 0 && Mix_GetChunk(channel_) == playingChunk_) Mix_Resume(channel_);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip) return;
  ++oneShotCount_;
  lastOneShot_ = clip->Path();
  // Forgets finished one-shots first, which also releases their hold on the clips.
  std::erase_if(oneShots_, [](const OneShot& s) { return !Owns(s.channel, s.chunk); });
  if (!IsOpen() || !clip->Chunk()) return;
  const int channel = Mix_PlayChannel(-1, clip->Chunk(), 0);
  if (channel < 0) return;
  // The product is clamped and scaled to the mixer's range: 0.5 * 0.5 = 0.25 becomes 32 of 128. A
  // later SetVolume doesn't reach one-shots already started.
  Mix_Volume(channel, ToMixVolume(volume_ * volumeScale));
  oneShots_.push_back({channel, clip->Chunk(), clip});
}

bool AudioSource::IsPlaying() const {
  if (!playing_ || paused_) return false;
  // With no channel to ask, the answer is the state left by Play and Stop, so in silent mode even
  // a clip that doesn't loop counts as playing until Stop.
  if (!IsOpen() || !playingChunk_) return playing_;
  return Owns(channel_, playingChunk_);
}

}  // namespace ui
