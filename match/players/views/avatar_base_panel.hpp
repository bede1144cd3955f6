// What both sides of the players area share: the avatar with its outline, the health bar, the
// level pips, the speech bubble and four particle effects.
#pragma once

#include <optional>
#include <string>

#include "match/players/views/health_bar.hpp"
#include "match/players/views/level_panel.hpp"
#include "match/players/views/speech_panel.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/particles.hpp"
#include "shell/widgets/avatar_image.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class AvatarBasePanel : public ui::Component {
 public:
  // Seconds a speech stays up.
  static constexpr double SpeechDuration = 1.0;

  ui::Ref<Scripts::Common::AvatarImage> AvatarImage;
  ui::Ref<Views::HealthBar> HealthBar;
  ui::Ref<Views::LevelPanel> LevelPanel;
  ui::Ref<Views::SpeechPanel> SpeechPanel;
  ui::Ref<ui::ParticleSystem> DamageExolosion;
  ui::Ref<ui::ParticleSystem> LevelUpEffect;
  ui::Ref<ui::ParticleSystem> BetUpEffect;
  ui::Ref<ui::ParticleSystem> ReCastEffect;

  // The speeches of the actions: each shows the bubble for SpeechDuration, then hides it.
  tween::Sequence ShowDrawSpeechText();
  tween::Sequence ShowStaySpeechText();
  tween::Sequence ShowCastSpellSpeechText();
  tween::Sequence ShowSurrenderSpeechText();
  tween::Sequence ShowRetireSpeechText();
  // A callback that shows the bubble with speech (empty when absent), an interval of
  // SpeechDuration, and a callback that hides it.
  tween::Sequence ShowSpeechText(const std::optional<std::string>& speech);

  // Plays one of the particle effects now (nothing when it is not set).
  static void PlayEffect(const ui::Ref<ui::ParticleSystem>& effect);

 protected:
  void Start() override;
};

}  // namespace Orvane::Scripts::Match::Players::Views
