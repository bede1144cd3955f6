// The match-start dialog.
#include "match/dialog/views/match_start_panel.hpp"

#include "match/dialog/views/dialog_look.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

using Scripts::Common::AvatarImage;
using Scripts::Common::OrvaneColor;

namespace {

// Introduces the two players on two coloured halves with "VS" between them. MakeHalf builds one
// half and returns its parts, which Create stores in the panel's references. Create sets the
// halves off centre to opposite sides by kSlide, and Show slides them to the panel's x while they
// fade in, holds the picture and fades the whole panel out. Two levels of fading work together:
// the panel's group covers everything, and each half has a group of its own.
constexpr float kSlide = 360;  // how far off centre the layout puts each half

// Carries the four parts of one half from MakeHalf to Create. The pointers own nothing; the parts
// belong to the half's nodes.
struct Half {
  ui::CanvasGroup* Group;
  AvatarImage* Avatar;
  ui::Text* Name;
  ui::Text* Rating;
};

// The group sits on the half's own node, so Show can move and fade a half through that one
// reference.
Half MakeHalf(ui::Node& parent, const std::string& name, float y, float offsetX, tween::Color colour) {
  ui::Node& node = parent.AddChild(name);
  node.Place({offsetX, y}, {1000, 620});
  auto& group = node.AddComponent<ui::CanvasGroup>();
  auto& back = node.AddComponent<ui::Image>(colour);
  back.SetCornerRadii({48, 48, 48, 48});
  back.SetRaycastTarget(false);
  AvatarImage& avatar = AvatarImage::Create(node, "Avatar", {300, 300});
  avatar.GetNode().SetAnchoredPosition({0, 110});
  ui::Text& nameText = MakeText(node, "NameText", {0, -115}, {900, 100}, 64, tween::Color{1, 1, 1, 1}, true, 28);
  ui::Text& rating = MakeText(node, "RatingText", {0, -220}, {900, 80}, 52, OrvaneColor::LevelUpYellow, true, 24);
  return {&group, &avatar, &nameText, &rating};
}

}  // namespace

MatchStartPanel& MatchStartPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  ui::CanvasGroup& group = MakeLayer(node);
  auto& dim = node.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0.75f});
  (void)dim;
  // The halves mirror each other: the opponent at (360, 430), the player at (-360, -430). Measured
  // from their centres, halves 620 high end 120 from the middle, which leaves room for the "VS"
  // text, 80 high on either side.
  Half opponent = MakeHalf(node, "OpponentPanel", 430, kSlide, OrvaneColor::OpponentRed);
  Half player = MakeHalf(node, "PlayerPanel", -430, -kSlide, OrvaneColor::PlayerBlue);
  ui::Text& versus = MakeText(node, "VersusText", {0, 0}, {400, 160}, 120, OrvaneColor::LevelUpYellow, true, 40);
  versus.SetText("VS");

  auto& panel = node.AddComponent<MatchStartPanel>();
  panel.CanvasGroup = group;
  panel.PlayerPanel = *player.Group;
  panel.OpponentPanel = *opponent.Group;
  panel.PlayerAvatar = *player.Avatar;
  panel.OpponentAvatar = *opponent.Avatar;
  panel.PlayerNameText = *player.Name;
  panel.PlayerRatingText = *player.Rating;
  panel.OpponentNameText = *opponent.Name;
  panel.OpponentRatingText = *opponent.Rating;
  return panel;
}

void MatchStartPanel::Awake() {
  if (ui::CanvasGroup* g = CanvasGroup.Get()) g->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence MatchStartPanel::Show(const PlayersEntity& playersEntity) {
  tween::Sequence s;
  s.SetLink(*this);
  s.AppendCallback([this, playersEntity] {
    GetNode().SetActive(true);
    if (PlayerAvatar) PlayerAvatar->SetAvatarImage(playersEntity.PlayerEntity.AvatarImageName);
    if (OpponentAvatar) OpponentAvatar->SetAvatarImage(playersEntity.OpponentEntity.AvatarImageName);
    if (PlayerNameText) PlayerNameText->SetText(playersEntity.PlayerEntity.Name);
    if (PlayerRatingText) PlayerRatingText->SetText(std::to_string(playersEntity.PlayerEntity.Rating));
    if (OpponentNameText) OpponentNameText->SetText(playersEntity.OpponentEntity.Name);
    if (OpponentRatingText) OpponentRatingText->SetText(std::to_string(playersEntity.OpponentEntity.Rating));
    // An earlier showing leaves the halves at alpha 1, so they are set back to 0 before they fade
    // in again.
    if (PlayerPanel) PlayerPanel->SetAlpha(0);
    if (OpponentPanel) OpponentPanel->SetAlpha(0);
  });
  s.Append(tween::DOFade(*CanvasGroup, 1, _fadeDuration));
  // Read when Show is called, so a panel that moves between this call and the playing is not
  // followed.
  const float x = GetNode().GetPosition().x;
  // Each tween joins the panel's fade-in and starts with it at 0 s. The slide takes 0.5 s and
  // outlasts the 0.25 s fade, so the hold begins at 0.5 s and the total is 0.5 + 1.5 + 0.25 = 2.25
  // s. A half that is not set is skipped.
  for (const ui::Ref<ui::CanvasGroup>* side : {&PlayerPanel, &OpponentPanel}) {
    if (!*side) continue;
    s.Join(tween::DOMoveX((*side)->GetNode(), x, _slideDuration));
    s.Join(tween::DOFade(**side, 1, _slideDuration));
  }
  s.AppendInterval(_intervalDuration);
  s.Append(tween::DOFade(*CanvasGroup, 0, _fadeDuration));
  s.AppendCallback([this] { GetNode().SetActive(false); });
  return s;
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
