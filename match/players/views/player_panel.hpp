// The player's side: the shared avatar panel plus the mana counter, the four action buttons and
// the stay-bonus badge.
#pragma once

#include "match/players/players_view_entities.hpp"
#include "match/players/views/action_panel.hpp"
#include "match/players/views/avatar_base_panel.hpp"
#include "match/players/views/mana_panel.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class PlayerPanel : public AvatarBasePanel {
 public:
  static constexpr double AnimationDuration = 0.5;

  ui::Ref<Views::ManaPanel> ManaPanel;
  ui::Ref<ActionPanel> DrawPanel;
  ui::Ref<ActionPanel> SpellsPanel;
  ui::Ref<ActionPanel> StayPanel;
  ui::Ref<ActionPanel> SurrenderPanel;
  ui::Ref<GainManaPanel> StayGainManaPanel;

  // Adds to s, from its start, the stay badge with stayBonusMana popping up; returns s.
  tween::Sequence ShowStayGainManaPanel(tween::Sequence s, int stayBonusMana);
  // When the badge is up (or an earlier sequence will put it up), adds to s its flight into the
  // mana counter while it fades, and its return home hidden; otherwise returns s unchanged.
  tween::Sequence FadeOutStayGainManaPanel(tween::Sequence s);

  // A new sequence moving the four buttons (Draw, Spell, Stay, Surrender) for the four flags.
  tween::Sequence SetButtonsActive(bool drawable, bool spellable, bool stayable, bool surrenderable);
  // At once: the buttons' interactable flags; nothing moves.
  void SetButtonsInteractable(bool drawable, bool spellable, bool stayable, bool surrenderable);
  void DisabledAllButtons() { SetButtonsInteractable(false, false, false, false); }
  // The labels: "Stay \r\n +{0} mana", "Draw \r\n +{0} mana", "Surrender \r\n {0}/{1}".
  void SetStayButtonText(int stayBonusMana);
  void SetDrawButtonText(int nextDrawBonusMana);
  void SetSurrenderButtonText(const PlayerSurrenderViewEntity& entity);

  // Whether the avatar was given a picture other than the placeholder.
  void MarkAvatarSet() { _avatarSet = true; }

 protected:
  void Start() override;

 private:
  bool _badgePending = false;  // a built sequence shows the badge, no fly-out built since
  bool _avatarSet = false;
};

}  // namespace Orvane::Scripts::Match::Players::Views
