// The spell cut-in panel.
#include "match/spells/cutin/views/spell_cut_in_panel.hpp"

#include "shell/sound/sound_manager.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Spells::SpellCutIn::Views {
namespace {
using Scripts::Common::OrvaneColor;

// Builds the nodes of the spell cut-in once and turns each cast into a tween sequence. MakeStrip
// lays out two mirrored strips under a banner, and Create stores handles to them and leaves
// everything hidden. ShowCutIn puts the banner's fade-in, one side's strip and the fade-out in a
// row and returns the sequence for the caller to run. A strip's resting place is also the goal of
// the other strip's exit, so a strip has to be put back after its run.
constexpr const char* kBannerSprite = "Sprites/Match/Spells/UI/banner";
constexpr float kBannerHeight = 400;
constexpr float kStripWidth = 1000;
constexpr float kStripHeight = 260;
// Strips wait beyond the screen's edges; the points they cross are near the middle.
constexpr float kOffscreen = 1080 / 2.0f + kStripWidth / 2 + 20;
// With kOffscreen at 540 + 500 + 20 = 1060, a strip's centre covers 950 units in the first 0.5 s
// (-1060 to -110 for the player), drifts 220 units across the middle in 1 s, then covers another
// 950 on its way out.
constexpr float kPointOffset = 110;

// One strip: avatar, spell picture and name, in that order from the side it enters.
ui::Node& MakeStrip(ui::Node& parent, const char* name, bool mine, ui::CanvasGroup*& group,
                    Scripts::Common::AvatarImage*& avatar, Spells::Views::SpellIcon*& icon, ui::Text*& label) {
  ui::Node& strip = parent.AddChild(name);
  strip.Place({mine ? -kOffscreen : kOffscreen, 0}, {kStripWidth, kStripHeight});
  group = &strip.AddComponent<ui::CanvasGroup>();
  // Mirrors the layout by sign alone. For the player the avatar, icon and name box are centred at
  // x = -380, -160 and 220; for the opponent at 380, 160 and -220. The name box starts 460 from
  // the entry edge, 20 past the icon, and ends at 980 of the 1000 units.
  const float side = mine ? 1.0f : -1.0f;  // +1: laid out from the left edge
  avatar = &Scripts::Common::AvatarImage::Create(strip, mine ? "PlayerAvatarImage" : "OpponentAvatarImage", {220, 220});
  avatar->GetNode().SetAnchoredPosition({side * (-kStripWidth / 2 + 120), 0});
  icon = &Spells::Views::SpellIcon::Create(strip, mine ? "PlayerSpellIcon" : "OpponentSpellIcon", {200, 200});
  icon->GetNode().SetAnchoredPosition({side * (-kStripWidth / 2 + 340), 0});
  icon->SelectButton->SetEnabled(false);
  icon->BackGroundImage->SetRaycastTarget(false);
  ui::Node& nameBox = strip.AddChild(mine ? "PlayerSpellName" : "OpponentSpellName");
  nameBox.Place({side * (-kStripWidth / 2 + 460 + 260), 0}, {520, 140});
  label = &nameBox.AddComponent<ui::Text>("", 60);
  label->SetBold(true);
  label->SetWrap(false);
  label->SetAutoSize(true, 30);
  label->SetAlignment(mine ? ui::Text::HAlign::Left : ui::Text::HAlign::Right, ui::Text::VAlign::Middle);
  label->SetRaycastTarget(false);
  // The resting state that AppendStrip expects and restores: transparent, inactive and beyond the
  // screen's edge.
  group->SetAlpha(0);
  strip.SetActive(false);
  return strip;
}
}  // namespace

SpellCutInPanel& SpellCutInPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.Stretch();
  auto& group = node.AddComponent<ui::CanvasGroup>();
  // The cut-in only shows: taps reach the screen below it.
  group.SetBlocksRaycasts(false);
  group.SetInteractable(false);

  ui::Node& bannerNode = node.AddChild("MainPanelImage");
  bannerNode.SetAnchors({0, 0.5f}, {1, 0.5f});
  bannerNode.SetSizeDelta({0, kBannerHeight});
  bannerNode.SetAnchoredPosition({0, 60});
  auto& banner = bannerNode.AddComponent<ui::Image>(OrvaneColor::PlayerBlue);
  banner.SetSpritePath(kBannerSprite);

  // Both points and both strips are children of the banner at height 0, so every move between them
  // runs along one horizontal line.
  ui::Node& left = bannerNode.AddChild("LeftPoint");
  left.Place({-kPointOffset, 0}, {10, 10});
  ui::Node& right = bannerNode.AddChild("RightPoint");
  right.Place({kPointOffset, 0}, {10, 10});

  // MakeStrip fills these through its reference parameters, so they are set by the time they are
  // dereferenced for the panel's handles.
  ui::CanvasGroup *playerGroup = nullptr, *opponentGroup = nullptr;
  Scripts::Common::AvatarImage *playerAvatar = nullptr, *opponentAvatar = nullptr;
  Spells::Views::SpellIcon *playerIcon = nullptr, *opponentIcon = nullptr;
  ui::Text *playerName = nullptr, *opponentName = nullptr;
  ui::Node& player = MakeStrip(bannerNode, "PlayerPanel", true, playerGroup, playerAvatar, playerIcon, playerName);
  ui::Node& opponent =
      MakeStrip(bannerNode, "OpponentPanel", false, opponentGroup, opponentAvatar, opponentIcon, opponentName);

  auto& panel = node.AddComponent<SpellCutInPanel>();
  panel.MainPanelImage = banner;
  panel.CanvasGroup = group;
  panel.PlayerPanel = player;
  panel.PlayerCanvasGroup = *playerGroup;
  panel.PlayerAvatarImage = *playerAvatar;
  panel.PlayerSpellIcon = *playerIcon;
  panel.PlayerSpellNameText = *playerName;
  panel.OpponentPanel = opponent;
  panel.OpponentCanvasGroup = *opponentGroup;
  panel.OpponentAvatarImage = *opponentAvatar;
  panel.OpponentSpellIcon = *opponentIcon;
  panel.OpponentSpellNameText = *opponentName;
  panel.LeftPoint = left;
  panel.RightPoint = right;
  group.SetAlpha(0);
  node.SetActive(false);
  return panel;
}

void SpellCutInPanel::Initialize(const std::string& playerAvatarImageName, const std::string& opponentAvatarImageName) {
  if (auto* avatar = PlayerAvatarImage.Get()) {
    avatar->SetAvatarImage(playerAvatarImageName);
    avatar->SetOutlineColor(OrvaneColor::PlayerBlue);
  }
  if (auto* avatar = OpponentAvatarImage.Get()) {
    avatar->SetAvatarImage(opponentAvatarImageName);
    avatar->SetOutlineColor(OrvaneColor::OpponentRed);
  }
}

// The parts add up to Duration: 0.2 in, 0.5 + 1.0 + 0.5 for the strip, 0.2 out, 2.4 s in all. A
// part whose target is missing when the sequence is built is left out, and the later parts move
// forward by its length.
tween::Sequence SpellCutInPanel::ShowCutIn(bool isMine, std::shared_ptr<const ViewEntity> viewEntity) {
  tween::Sequence s;
  // 0: the banner in the caster's colour; 0 to 0.2: the cut-in fades in.
  s.AppendCallback([this, isMine] {
    if (auto* banner = MainPanelImage.Get()) {
      banner->SetColor(isMine ? OrvaneColor::PlayerBlue.ToColor() : OrvaneColor::OpponentRed.ToColor());
    }
    // Activated while alpha is still 0, so the banner appears through the fade and not at once.
    GetNode().SetActive(true);
  });
  if (ui::CanvasGroup* group = CanvasGroup.Get()) s.Append(tween::DOFade(*group, 1, _fadeDuration));
  // 0.2 to 2.2: the caster's strip.
  if (isMine) {
    ShowPlayerCutIn(s, std::move(viewEntity));
  } else {
    ShowOpponentCutIn(s, std::move(viewEntity));
  }
  // 2.2 to 2.4: the cut-in fades out, then hides.
  if (ui::CanvasGroup* group = CanvasGroup.Get()) s.Append(tween::DOFade(*group, 0, _fadeDuration));
  s.AppendCallback([this] { GetNode().SetActive(false); });
  // The callbacks above hold a bare this, so the sequence is tied to this component's lifetime.
  s.SetLink(*this);
  return s;
}

// Enters by the left point and leaves by the right one; the opponent's resting strip marks the far
// side. If a node is missing, nothing is appended and the banner just fades in and out.
void SpellCutInPanel::ShowPlayerCutIn(tween::Sequence& s, std::shared_ptr<const ViewEntity> viewEntity) {
  if (!PlayerPanel || !LeftPoint || !RightPoint || !OpponentPanel) return;
  AppendStrip(s, Strip{PlayerPanel.Get(), PlayerCanvasGroup.Get(), PlayerSpellIcon.Get(), PlayerSpellNameText.Get()},
              *LeftPoint, *RightPoint, *OpponentPanel, std::move(viewEntity));
}

// The same run mirrored: the points trade places and the player's resting strip is the goal of the
// exit.
void SpellCutInPanel::ShowOpponentCutIn(tween::Sequence& s, std::shared_ptr<const ViewEntity> viewEntity) {
  if (!OpponentPanel || !LeftPoint || !RightPoint || !PlayerPanel) return;
  AppendStrip(s,
              Strip{OpponentPanel.Get(), OpponentCanvasGroup.Get(), OpponentSpellIcon.Get(),
                    OpponentSpellNameText.Get()},
              *RightPoint, *LeftPoint, *PlayerPanel, std::move(viewEntity));
}

// Reads all four positions while building, so the tweens have fixed goals whatever moves later.
// The caller's sequence is extended in place, by 2 s when the strip has a node and a group.
void SpellCutInPanel::AppendStrip(tween::Sequence& s, const Strip& strip, ui::Node& entry, ui::Node& exit,
                                  ui::Node& other, std::shared_ptr<const ViewEntity> viewEntity) {
  // The tweens dereference the node and the group, so both are required. The icon and the name may
  // be null: the callback checks them.
  if (!strip.Node || !strip.Group) return;
  ui::Node& node = *strip.Node;
  const tween::Vec3 start = node.GetPosition();
  const tween::Vec3 entryPoint = entry.GetPosition();
  const tween::Vec3 exitPoint = exit.GetPosition();
  const tween::Vec3 beyond = other.GetPosition();
  // Handles instead of raw pointers, because the callbacks run long after this method has returned
  // and check their targets then.
  ui::Ref<Spells::Views::SpellIcon> icon = strip.Icon;
  ui::Ref<ui::Text> name = strip.Name;
  ui::Ref<ui::Node> nodeRef = node;
  // 0.2: the spell, shown with the cast sound.
  s.AppendCallback([icon, name, nodeRef, viewEntity] {
    if (auto* i = icon.Get()) i->SetViewEntity(viewEntity);
    // A null spell clears the name left by the previous cut-in.
    if (auto* n = name.Get()) n->SetText(viewEntity ? viewEntity->Name : std::string());
    if (auto* n = nodeRef.Get()) n->SetActive(true);
    if (auto* sound = Scripts::Common::SoundManager::Instance()) sound->PlaySE(Scripts::Common::SEType::CastSpell);
  });
  // 0.2 to 0.7: in, to the entry point; 0.7 to 1.7: across; 1.7 to 2.2: out, on to the far side.
  s.Append(tween::DOFade(*strip.Group, 1, 0.5));
  // Join runs the move alongside the fade. Append would start it only after the fade and lengthen
  // the cut-in by 0.5 s.
  s.Join(tween::DOMove(node, entryPoint, 0.5));
  s.Append(tween::DOMove(node, exitPoint, 1.0));
  s.Append(tween::DOFade(*strip.Group, 0, 0.5));
  s.Join(tween::DOMove(node, beyond, 0.5));
  // 2.2: hidden and back at the start at once.
  s.AppendCallback([nodeRef, start] {
    if (auto* n = nodeRef.Get()) {
      n->SetActive(false);
      // The exit left the strip at the other strip's resting place. Without this step the next
      // cut-in from this side would read that as its start, and the other side would take it as
      // its exit goal.
      n->SetPosition(start);
    }
  });
}

}  // namespace Orvane::Scripts::Match::Spells::SpellCutIn::Views
