// Music, effects and drum roll on three audio sources of the kept SoundManager object.
#include "shell/sound/sound_manager.hpp"

#include <spdlog/spdlog.h>

#include "platform/ui/stage.hpp"
#include "shell/sound/user_preferences.hpp"

namespace Orvane::Scripts::Common {
namespace {

// Plays music, one-shot effects and a drum roll, each on its own audio source, from one manager
// kept across screens. BeforeAwake decides which copy is the instance, Awake gives it its sources
// and Start subscribes it to the music switch; a duplicate skips the last two. The play calls
// resolve a clip path, check the user's preference where one applies, and play nothing when their
// source is gone.
ui::Ref<SoundManager>& InstanceRef() {
  static ui::Ref<SoundManager> instance;
  return instance;
}

struct SEClip {
  std::string_view folder;
  std::string_view file;
};

// File of each effect, in the order of SEType.
constexpr SEClip kSEClips[SETypeCount] = {
    {SoundManager::CommonSEPath, "UI_Click_Organic_mono"},
    {SoundManager::OpeningSEPath, "tap-start"},
    {SoundManager::HomeSEPath, "Collect 4"},
    {SoundManager::MatchSEPath, "Boing sound 1"},
    {SoundManager::MatchSEPath, "Debuff 18"},
    {SoundManager::MatchSEPath, "Bonus"},
    {SoundManager::MatchSEPath, "clock-tick"},
    {SoundManager::MatchSEPath, "draw"},
    {SoundManager::MatchSEPath, "justGoal"},
    {SoundManager::MatchSEPath, "changeTurn"},
    {SoundManager::MatchSEPath, "MUSIC_EFFECT_Bell_Voice_Positive_03_stereo"},
    {SoundManager::MatchSEPath, "MUSIC_EFFECT_Bell_Voice_Negative_04_stereo"},
    {SoundManager::MatchSEPath, "usingSPCard"},
    {SoundManager::MatchSEPath, "levelup"},
    {SoundManager::MatchSEPath, "TIME_WARP_Stop_01_mono"},
    {SoundManager::MatchSEPath, "UI_Animate_Clean_Beeps_Appear_stereo"},
    {SoundManager::MatchSEPath, "UI_Animate_Clean_Beeps_Disappear_stereo"},
    {SoundManager::MatchSEPath, "MAGIC_SPELL_Attacking_Climbing_Bells_stereo"},
    {SoundManager::MatchSEPath, "MAGIC_SPELL_Bending_Synth_Climb_stereo"},
    {SoundManager::MatchSEPath, "CHARGE_Complex_Wet_12_Semi_Up_1000ms_stereo"},
    {SoundManager::MatchSEPath, "burn"},
    {SoundManager::MatchSEPath, "Explosion Tiny_06"},
    {SoundManager::MatchSEPath, "MAGIC_SPELL_Fast_Bolt_Metallic_Dirty_Tail_stereo"},
    {SoundManager::MatchSEPath, "etfx_explosion_rocket"},
    {SoundManager::MatchSEPath, "Win sound 5"},
    {SoundManager::MatchSEPath, "Lose sound 23"},
};

// Adds no separator, so folder must already end with one.
std::string Join(std::string_view folder, std::string_view file) {
  std::string path(folder);
  path += file;
  return path;
}

}  // namespace

SoundManager* SoundManager::Instance() { return InstanceRef().Get(); }

std::optional<std::string> SoundManager::BGMClipPath(BGMType type) {
  // The listed types return from inside the switch; any other value drops out to the empty result,
  // which PlayBGM logs as an error.
  switch (type) {
    case BGMType::Opening:
      return Join(OpeningBGMPath, "Casual - Level 1 (Loop_02)");
    case BGMType::Battle:
      return Join(MatchBGMPath, "bgm1");
  }
  return std::nullopt;
}

std::optional<std::string> SoundManager::SEClipPath(SEType type) {
  // The enum's number is the table index, so a new SEType needs its row at the same position in
  // kSEClips. Index 1 gives the opening's "tap-start"; a negative number, or one from SETypeCount
  // up, gives no path.
  const int index = static_cast<int>(type);
  if (index < 0 || index >= SETypeCount) return std::nullopt;
  return Join(kSEClips[index].folder, kSEClips[index].file);
}

std::string SoundManager::DrumRollClipPath() { return Join(MatchSEPath, DrumRollName); }

// A copy (from a template) is a new manager: it owns no sources until it awakes.
SoundManager::SoundManager(const SoundManager& other) : ui::Component(other) {}

void SoundManager::BeforeAwake() {
  if (SoundManager* existing = Instance(); existing && existing != this) {
    // The manager of an earlier screen goes on; this copy leaves with its object.
    _duplicate = true;
    GetNode().Destroy();
    return;
  }
  InstanceRef() = this;
  GetStage().KeepAcrossScreens(GetNode());
}

void SoundManager::Awake() {
  if (_duplicate) return;
  _bgmSource = GetNode().AddComponent<ui::AudioSource>();
  _seSource = GetNode().AddComponent<ui::AudioSource>();
  // With a source of its own, the drum roll can set its clip and position without disturbing the
  // music.
  _drumrollSource = GetNode().AddComponent<ui::AudioSource>();
  // Set here rather than at start, so that music asked for by a component that starts before this
  // one already loops at the right volume.
  _bgmSource->SetLoop(true);
  _bgmSource->SetVolume(BGMDefaultVolume);
  _seSource->SetVolume(SEDefaultVolume);
}

void SoundManager::Start() {
  if (_duplicate) return;
  // The switch may be flipped from another thread: act on the main thread only.
  _bgmSwitch = UserPreferences::Instance().BGMEnabled.AsObservable().ObserveOnMainThread().Subscribe(
      [alive = TweenLiveness(), this](const bool& enabled) {
        // The liveness token is tested before the manager is touched, because a value passed on to
        // the main thread may arrive after the manager is gone.
        if (!alive.expired()) OnMusicSwitch(enabled);
      });
}

void SoundManager::OnDestroy() {
  _bgmSwitch.Dispose();
  // Only the holder clears the slot: a duplicate that is destroyed must leave the first manager as
  // the instance.
  if (InstanceRef().Get() == this) InstanceRef() = nullptr;
}

void SoundManager::OnMusicSwitch(bool enabled) {
  ui::AudioSource* source = _bgmSource.Get();
  if (!source) return;
  // Switching off pauses rather than stops, so switching on can resume the same clip. A source
  // that has a clip but is neither paused nor playing is started, and one without a clip stays
  // silent.
  if (!enabled) {
    source->Pause();
  } else if (source->IsPaused()) {
    source->UnPause();
  } else if (source->GetClip() && !source->IsPlaying()) {
    source->Play();
  }
}

void SoundManager::PlayBGM(BGMType type) {
  const std::optional<std::string> path = BGMClipPath(type);
  if (!path) {
    spdlog::error("Should define BGMType");
    return;
  }
  // With music off the request leaves _currentBGM untouched, so asking for the same type once
  // music is on isn't mistaken for a repeat.
  if (!UserPreferences::Instance().GetBGMEnabled()) return;
  // A repeat of the current type returns here, so the track isn't restarted: asking for Battle
  // twice in a row loads "bgm1" once.
  if (_currentBGM == type) return;
  ui::AudioSource* source = _bgmSource.Get();
  if (!source) return;
  _currentBGM = type;
  source->Stop();
  source->SetClip(ui::AudioClip::Load(*path));
  source->Play();
}

void SoundManager::PlaySE(SEType type) {
  const std::optional<std::string> path = SEClipPath(type);
  if (!path) {
    spdlog::error("Should define SEType");
    return;
  }
  if (!UserPreferences::Instance().GetSEEnabled()) return;
  ui::AudioSource* source = _seSource.Get();
  if (!source) return;
  // An empty result from Load is skipped, so the source is never handed a missing clip.
  if (auto clip = ui::AudioClip::Load(*path)) source->PlayOneShot(clip);
}

void SoundManager::PlayDrumRoll(float startPoint) {
  ui::AudioSource* source = _drumrollSource.Get();
  if (!source) return;
  source->SetClip(ui::AudioClip::Load(DrumRollClipPath()));
  // The position is set after the new clip is in place and before Play, so the roll begins at
  // startPoint within that clip.
  source->SetTime(startPoint);
  source->Play();
}

}  // namespace Orvane::Scripts::Common
