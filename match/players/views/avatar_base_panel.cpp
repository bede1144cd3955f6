// The shared part of both sides' panels.
#include "match/players/views/avatar_base_panel.hpp"

#include "match/players/views/panel_support.hpp"

namespace Orvane::Scripts::Match::Players::Views {

// Puts one side's speech bubble and particle effects at rest at the start and runs them on
// request. The action speeches each look up a localized text and pass it to ShowSpeechText. That
// builds a sequence and leaves the bubble alone until the sequence plays, so the caller decides
// when the speech appears.
void AvatarBasePanel::Start() {
  if (auto* speech = SpeechPanel.Get()) speech->Hide();
  for (auto* effect : {DamageExolosion.Get(), LevelUpEffect.Get(), BetUpEffect.Get(), ReCastEffect.Get()}) {
    if (effect) effect->Stop(true);
  }
}

void AvatarBasePanel::PlayEffect(const ui::Ref<ui::ParticleSystem>& effect) {
  if (ui::ParticleSystem* e = effect.Get()) e->Play();
}

tween::Sequence AvatarBasePanel::ShowSpeechText(const std::optional<std::string>& speech) {
  tween::Sequence s;
  // The callbacks run later, so they hold a Ref and their own copy of the text; a bubble that is
  // gone by then is skipped.
  ui::Ref<Views::SpeechPanel> panel = SpeechPanel;
  const std::string text = speech.value_or("");
  s.AppendCallback([panel, text] {
    if (auto* p = panel.Get()) p->Show(text);
  });
  s.AppendInterval(SpeechDuration);
  s.AppendCallback([panel] {
    if (auto* p = panel.Get()) p->Hide();
  });
  return s;
}

tween::Sequence AvatarBasePanel::ShowDrawSpeechText() { return ShowSpeechText(LocalizedText("matchSpeechDraw")); }
tween::Sequence AvatarBasePanel::ShowStaySpeechText() { return ShowSpeechText(LocalizedText("matchSpeechStay")); }
tween::Sequence AvatarBasePanel::ShowCastSpellSpeechText() {
  return ShowSpeechText(LocalizedText("matchSpeechCastSpell"));
}
tween::Sequence AvatarBasePanel::ShowSurrenderSpeechText() {
  return ShowSpeechText(LocalizedText("matchSpeechSurrender"));
}
tween::Sequence AvatarBasePanel::ShowRetireSpeechText() { return ShowSpeechText(LocalizedText("matchSpeechRetire")); }

}  // namespace Orvane::Scripts::Match::Players::Views
