// The match-result dialog.
#include "match/dialog/views/match_result_panel.hpp"

#include "match/dialog/views/dialog_look.hpp"
#include "shell/sound/sound_manager.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

using Scripts::Common::AvatarImage;
using Scripts::Common::ButtonPanel;
using Scripts::Common::OrvaneColor;
using Scripts::Common::SEType;
using Scripts::Common::SoundManager;

// Shows the final outcome of the match on a card over a dimmed screen. Create builds the card and
// stores its parts, and Awake hides it. Show returns a sequence whose callback fills the card by
// the result and turns the node on, after which the whole panel fades in. Nothing in this class
// hides the panel again or resets _showRequested, so one panel gives out a filled sequence a
// single time. The button is placed and exposed through BackToHomeButton, but no action is
// attached to it here.
MatchResultPanel& MatchResultPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  ui::CanvasGroup& group = MakeLayer(node);
  // A dimmed screen that takes every tap but the button's, and the result's card over it.
  // Dark enough that the half-transparent result colours read clearly over the table.
  auto& dim = node.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0.86f});
  (void)dim;
  ui::Image& background = MakeBox(node, "BackgroundImage", {0, 0}, {920, 1320}, OrvaneColor::BackgroundWhite, 56);
  background.SetRaycastTarget(false);
  ui::Node& c = background.GetNode();
  ui::Text& result = MakeText(c, "ResultText", {0, 500}, {860, 200}, 140, OrvaneColor::SpellBlack, true, 48);
  Scripts::Common::AvatarImage& avatar = Scripts::Common::AvatarImage::Create(c, "Avatar", {320, 320});
  avatar.GetNode().SetAnchoredPosition({0, 200});
  ui::Text& nameText = MakeText(c, "PlayerNameText", {0, -20}, {860, 100}, 64, OrvaneColor::SpellBlack, true, 28);
  ui::Text& rating = MakeText(c, "RatingText", {0, -130}, {860, 100}, 72, OrvaneColor::SpellBlack, true, 30);
  ui::Text& reason = MakeText(c, "ReasonText", {0, -290}, {860, 160}, 44, tween::Color{0, 0, 0, 1}, false, 22);
  ButtonPanel& back = ButtonPanel::Create(c, "BackToHomeButton", {640, 150}, ButtonPanel::ColorTypes::Green,
                                          "Back to Home", ButtonPanel::RoundTypes::Both, 56);
  back.GetNode().SetAnchoredPosition({0, -520});

  auto& panel = node.AddComponent<MatchResultPanel>();
  panel.CanvasGroup = group;
  panel.BackgroundImage = background;
  panel.ResultText = result;
  panel.ReasonText = reason;
  panel.PlayerNameText = nameText;
  panel.RatingText = rating;
  panel.BackToHomeButton = back;
  panel.AvatarImage = avatar;
  return panel;
}

// The alpha of 0 also matters to Show, which takes an alpha of 1 as a sign that the panel is shown
// already.
void MatchResultPanel::Awake() {
  if (ui::CanvasGroup* g = CanvasGroup.Get()) g->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence MatchResultPanel::Show(const MatchResultEntity& entity) {
  tween::Sequence s;
  // The alpha reaches 1 only at the end of the fade, so the flag covers the time from the first
  // call until then. A caller has to play the sequence it gets, since the next call returns an
  // empty one.
  if (_showRequested || (CanvasGroup && CanvasGroup->GetAlpha() == 1)) return s;
  _showRequested = true;
  s.SetLink(*this);
  // The entity is copied into the callback, which may run long after Show has returned.
  s.AppendCallback([this, entity] {
    SoundManager* sound = SoundManager::Instance();
    // The reason's colour follows the background; the other texts on the card go with it.
    tween::Color ink{0, 0, 0, 1};
    // Win and draw keep the white card with black ink; a loss turns the card black and so needs
    // white ink. A draw plays no sound.
    switch (entity.Result) {
      case Common::Result::Win:
        if (ResultText) ResultText->SetText("You Win!");
        if (BackgroundImage) BackgroundImage->SetColor(OrvaneColor::BackgroundWhite);
        if (sound) sound->PlaySE(SEType::MatchResultWin);
        break;
      case Common::Result::Lose:
        if (ResultText) ResultText->SetText("You Lose...");
        if (BackgroundImage) BackgroundImage->SetColor(OrvaneColor::BackgroundBlack);
        ink = tween::Color{1, 1, 1, 1};
        if (sound) sound->PlaySE(SEType::MatchResultLose);
        break;
      case Common::Result::Draw:
        if (ResultText) ResultText->SetText("Draw");
        if (BackgroundImage) BackgroundImage->SetColor(OrvaneColor::BackgroundWhite);
        break;
    }
    // Has to follow the switch, which decides the ink. It replaces the text colours given in
    // Create.
    for (const ui::Ref<ui::Text>* t : {&ReasonText, &ResultText, &PlayerNameText, &RatingText})
      if (ui::Text* text = t->Get()) text->SetColor(ink);
    if (AvatarImage) AvatarImage->SetAvatarImage(entity.User.AvatarImageName);
    if (PlayerNameText) PlayerNameText->SetText(entity.User.Name);
    if (RatingText) {
      // Without a rating after the match the whole line is hidden. With a rating of 1500 and a
      // later one of "1516" it reads "1500 > 1516".
      RatingText->GetNode().SetActive(entity.User.RatingAfterMatch.has_value());
      if (entity.User.RatingAfterMatch)
        RatingText->SetText(std::to_string(entity.User.Rating) + " > " + *entity.User.RatingAfterMatch);
    }
    if (ReasonText) {
      // A missing reason and an empty one are treated alike: the text's node is turned off.
      const bool hasReason = entity.Reason && !entity.Reason->empty();
      ReasonText->GetNode().SetActive(hasReason);
      if (hasReason) ReasonText->SetText(*entity.Reason);
    }
    // Turned on last, when the card is already filled, so no unfilled card comes into view.
    GetNode().SetActive(true);
  });
  s.Append(tween::DOFade(*CanvasGroup, 1, _fadeDuration));
  return s;
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
