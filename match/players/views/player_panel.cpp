// The player's side of the players area.
#include "match/players/views/player_panel.hpp"

#include "match/entities/enum_extensions.hpp"
#include "match/entities/match_entities.hpp"
#include "match/players/views/panel_support.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Players::Views {

using Scripts::Common::OrvaneColor;

// Drives the player's side: the stay badge, the four action buttons and their labels. The badge
// methods add to a sequence the caller passes in, and _badgePending links them, so that a fly-out
// can be built before the pop-up has played. Button moves come as a new sequence, while
// interactable flags and labels change at once.
void PlayerPanel::Start() {
  AvatarBasePanel::Start();
  // The picture may already have been set when Start runs; _avatarSet then keeps the placeholder
  // from replacing it.
  if (auto* avatar = AvatarImage.Get()) {
    // A placeholder until the match's users arrive.
    if (!_avatarSet) avatar->SetAvatarImage("0");
    avatar->SetOutlineColor(OrvaneColor::PlayerBlue);
  }
  if (auto* badge = StayGainManaPanel.Get()) {
    badge->GetNode().SetActive(false);
    if (auto* group = badge->CanvasGroup.Get()) group->SetAlpha(0);
  }
}

tween::Sequence PlayerPanel::ShowStayGainManaPanel(tween::Sequence s, int stayBonusMana) {
  GainManaPanel* badge = StayGainManaPanel.Get();
  if (!badge) return s;
  // Set while building, because the badge itself becomes active only when the callback plays.
  _badgePending = true;
  ui::Ref<GainManaPanel> ref(badge);
  // The member's name, not its description text: the badge reads "Stay".
  const std::string bonus(rec::EnumName(Entities::BonusManaText::Stay));
  // Time 0 puts the pop-up at the start of s, beside any steps already there. Width and height
  // begin at 0, so the badge grows out of nothing.
  s.InsertCallback(0, [ref, bonus, stayBonusMana] {
    GainManaPanel* b = ref.Get();
    if (!b) return;
    b->SetMana(bonus, stayBonusMana);
    b->GetNode().SetActive(true);
    b->GetNode().SetLocalScale({0, 0, 1});
  });
  if (auto* group = badge->CanvasGroup.Get()) s.Insert(0, tween::DOFade(*group, 1, AnimationDuration));
  s.Insert(0, tween::DOScale(badge->GetNode(), 1.0f, AnimationDuration));
  return s;
}

tween::Sequence PlayerPanel::FadeOutStayGainManaPanel(tween::Sequence s) {
  GainManaPanel* badge = StayGainManaPanel.Get();
  Views::ManaPanel* mana = ManaPanel.Get();
  if (!badge || !mana) return s;
  // Decided when the sequence is built: the badge is up, or a sequence queued before this one
  // puts it up before this one plays.
  if (!badge->GetNode().IsActiveSelf() && !_badgePending) return s;
  // Used up by this fly-out: another one built while the badge is inactive adds nothing until a
  // new pop-up is built.
  _badgePending = false;
  // Both positions are read now, not when the sequence plays, so the badge should be at its
  // resting place when this is called.
  const ui::Vec3 home = badge->GetNode().GetPosition();
  ui::Vec3 target = mana->GetNode().GetPosition();
  s.Join(tween::DOMove(badge->GetNode(), target, AnimationDuration));
  if (auto* group = badge->CanvasGroup.Get()) s.Join(tween::DOFade(*group, 0, AnimationDuration));
  ui::Ref<GainManaPanel> ref(badge);
  s.AppendCallback([ref, home] {
    if (GainManaPanel* b = ref.Get()) {
      // Without the return home the next pop-up would appear over the mana counter.
      b->GetNode().SetPosition(home);
      b->GetNode().SetActive(false);
    }
  });
  return s;
}

tween::Sequence PlayerPanel::SetButtonsActive(bool drawable, bool spellable, bool stayable, bool surrenderable) {
  tween::Sequence s;
  const std::pair<ui::Ref<ActionPanel>*, bool> moves[] = {
      {&DrawPanel, drawable}, {&SpellsPanel, spellable}, {&StayPanel, stayable}, {&SurrenderPanel, surrenderable}};
  for (const auto& [panel, active] : moves) {
    // Move's result is dropped, so this relies on the passed copy adding to the same sequence as
    // s.
    if (ActionPanel* p = panel->Get()) p->Move(s, active);
  }
  return s;
}

void PlayerPanel::SetButtonsInteractable(bool drawable, bool spellable, bool stayable, bool surrenderable) {
  const std::pair<ui::Ref<ActionPanel>*, bool> flags[] = {
      {&DrawPanel, drawable}, {&SpellsPanel, spellable}, {&StayPanel, stayable}, {&SurrenderPanel, surrenderable}};
  for (const auto& [panel, on] : flags) {
    if (ActionPanel* p = panel->Get()) p->SetInteractable(on);
  }
}

namespace {
// Does nothing when the button or its label is not set.
void SetLabel(const ui::Ref<ActionPanel>& panel, const std::string& text) {
  if (ActionPanel* p = panel.Get()) {
    if (auto* label = p->ButtonText.Get()) label->SetText(text);
  }
}
}  // namespace

void PlayerPanel::SetStayButtonText(int stayBonusMana) {
  // A bonus of 2 gives "+2 mana" on the second line.
  SetLabel(StayPanel, FormatText("Stay \r\n +{0} mana", {std::to_string(stayBonusMana)}));
}

void PlayerPanel::SetDrawButtonText(int nextDrawBonusMana) {
  SetLabel(DrawPanel, FormatText("Draw \r\n +{0} mana", {std::to_string(nextDrawBonusMana)}));
}

void PlayerPanel::SetSurrenderButtonText(const PlayerSurrenderViewEntity& entity) {
  SetLabel(SurrenderPanel, FormatText("Surrender \r\n {0}/{1}", {std::to_string(entity.LeftOfSurrender),
                                                                 std::to_string(entity.MaxNumberOfSurrender)}));
}

}  // namespace Orvane::Scripts::Match::Players::Views
