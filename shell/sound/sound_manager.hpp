// Music, sound effects and the drum roll of the result count-up. One SoundManager lives for the
// whole run: the first one created becomes the instance and is kept across screen changes; a
// later copy destroys its own object at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/rx/subscription.hpp"
#include "platform/ui/audio.hpp"
#include "platform/ui/node.hpp"
#include "shell/sound/constants.hpp"

namespace Orvane::Scripts::Common {

enum class BGMType { Opening = 0, Battle = 1 };

enum class SEType {
  ButtonClick = 0,
  TouchStart = 1,
  SelectCharacter = 2,
  Bust = 3,
  Surrender = 4,
  ManaBonus = 5,
  ClockTick = 6,
  CardSlide = 7,
  JustGoal = 8,
  TurnChange = 9,
  GameResultWin = 10,
  GameResultLose = 11,
  CastSpell = 12,
  LevelUp = 13,
  AppearPortal = 14,
  SpellReplicate = 15,
  SpellEliminate = 16,
  SpellReturn = 17,
  SpellBuffPlayer = 18,
  SpellDraw = 19,
  SpellBurn = 20,
  SpellExchangeExplosion = 21,
  SpellChangeTheGoal = 22,
  DamageExplosion = 23,
  MatchResultWin = 24,
  MatchResultLose = 25,
};
inline constexpr int SETypeCount = 26;

class SoundManager : public ui::Component {
 public:
  static constexpr float BGMDefaultVolume = Constants::BGMDefaultVolume;
  static constexpr float SEDefaultVolume = Constants::SoundEffectDefaultVolume;

  static constexpr std::string_view OpeningBGMPath = "Sounds/BGM/Opening/";
  static constexpr std::string_view MatchBGMPath = "Sounds/BGM/Match/";
  static constexpr std::string_view CommonSEPath = "Sounds/Effects/Common/";
  static constexpr std::string_view OpeningSEPath = "Sounds/Effects/Opening/";
  static constexpr std::string_view HomeSEPath = "Sounds/Effects/Home/";
  static constexpr std::string_view MatchSEPath = "Sounds/Effects/Match/";
  static constexpr std::string_view DrumRollName = "drum-roll";

  // The instance (null before the first SoundManager awoke and after it was destroyed).
  static SoundManager* Instance();

  // The resource path of a music clip or an effect; none for a value outside the enumeration.
  static std::optional<std::string> BGMClipPath(BGMType type);
  static std::optional<std::string> SEClipPath(SEType type);
  static std::string DrumRollClipPath();

  SoundManager() = default;
  SoundManager(const SoundManager& other);

  // Starts the music of type unless music is switched off or that music already plays. An
  // undefined type logs "Should define BGMType".
  void PlayBGM(BGMType type);
  // Plays an effect once, over whatever plays, when sound effects are on. An undefined type logs
  // "Should define SEType".
  void PlaySE(SEType type);
  // Plays the drum roll from startPoint seconds, whatever the sound-effect switch says.
  void PlayDrumRoll(float startPoint);

  // The three sources (null before the component awoke).
  ui::AudioSource* BGMAudioSource() const { return _bgmSource.Get(); }
  ui::AudioSource* SEAudioSource() const { return _seSource.Get(); }
  ui::AudioSource* DrumrollAudioSource() const { return _drumrollSource.Get(); }
  // The music last started (none at first).
  std::optional<BGMType> CurrentBGM() const { return _currentBGM; }

 protected:
  void BeforeAwake() override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnMusicSwitch(bool enabled);

  ui::Ref<ui::AudioSource> _bgmSource;
  ui::Ref<ui::AudioSource> _seSource;
  ui::Ref<ui::AudioSource> _drumrollSource;
  std::optional<BGMType> _currentBGM;
  rx::Subscription _bgmSwitch;
  bool _duplicate = false;
};

}  // namespace Orvane::Scripts::Common
