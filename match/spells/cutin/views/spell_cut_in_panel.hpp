// The spell cut-in: a banner across the screen in the caster's colour, through which the
// caster's avatar, the spell's picture and its name slide (the player's left to right, the
// opponent's right to left), with the cast sound. 2.4 s in all.
#pragma once

#include <memory>
#include <string>

#include "match/master/view_entity.hpp"
#include "match/spells/views/spell_icon.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "shell/widgets/avatar_image.hpp"

namespace Orvane::Scripts::Match::Spells::SpellCutIn::Views {

class SpellCutInPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.2;
  // Length of one cut-in.
  static constexpr double Duration = 2.4;

  ui::Ref<ui::Image> MainPanelImage;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Node> PlayerPanel;
  ui::Ref<ui::CanvasGroup> PlayerCanvasGroup;
  ui::Ref<Scripts::Common::AvatarImage> PlayerAvatarImage;
  ui::Ref<Spells::Views::SpellIcon> PlayerSpellIcon;
  ui::Ref<ui::Text> PlayerSpellNameText;
  ui::Ref<ui::Node> OpponentPanel;
  ui::Ref<ui::CanvasGroup> OpponentCanvasGroup;
  ui::Ref<Scripts::Common::AvatarImage> OpponentAvatarImage;
  ui::Ref<Spells::Views::SpellIcon> OpponentSpellIcon;
  ui::Ref<ui::Text> OpponentSpellNameText;
  ui::Ref<ui::Node> LeftPoint;
  ui::Ref<ui::Node> RightPoint;

  // Builds the cut-in over the whole of parent (the match screen's root): hidden, alpha 0.
  static SpellCutInPanel& Create(ui::Node& parent, const std::string& name = "SpellCutInPanel");

  // Both avatar pictures, the player's ringed in blue and the opponent's in red.
  void Initialize(const std::string& playerAvatarImageName, const std::string& opponentAvatarImageName);
  // A stopped sequence of one cut-in; the strip's start position is read now.
  tween::Sequence ShowCutIn(bool isMine, std::shared_ptr<const ViewEntity> viewEntity);
  void ShowPlayerCutIn(tween::Sequence& s, std::shared_ptr<const ViewEntity> viewEntity);
  void ShowOpponentCutIn(tween::Sequence& s, std::shared_ptr<const ViewEntity> viewEntity);

 private:
  struct Strip {
    ui::Node* Node;
    ui::CanvasGroup* Group;
    Spells::Views::SpellIcon* Icon;
    ui::Text* Name;
  };
  void AppendStrip(tween::Sequence& s, const Strip& strip, ui::Node& entry, ui::Node& exit, ui::Node& other,
                   std::shared_ptr<const ViewEntity> viewEntity);
};

}  // namespace Orvane::Scripts::Match::Spells::SpellCutIn::Views
