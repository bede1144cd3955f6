// Goal and scores of the card area.
#include "match/numbercard/views/numbers_area_panel.hpp"

#include <charconv>

#include "match/numbercard/views/card_sound.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

using Orvane::Scripts::Common::OrvaneColor;

// The whole text has to be a number that fits an int: "12" gives 12 and "-3" gives -3, while "12
// pt", "+5", an empty text and a null pointer give 0.
int NumbersAreaPanel::ReadNumber(const ui::Text* text) {
  if (!text) return 0;
  const std::string& s = text->GetText();
  int value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return 0;
  return value;
}

void NumbersAreaPanel::Awake() { _goalGradient = OrvaneColor::RainbowGradient(); }

void NumbersAreaPanel::Start() {
  if (MagicCircleParticle) MagicCircleParticle->Stop(true);
}

void NumbersAreaPanel::LateUpdate(double) {
  ui::Text* player = PlayerScoreText.Get();
  if (!player) return;
  // Works from the digits on screen, so the colour follows a running count. With goal 21 and a
  // count from 15 to 23, the score is dark blue up to 20, rainbow at 21 and red from 22. A score
  // of 0 stays dark blue even if the goal also reads 0.
  const int p = ReadNumber(player);
  const int g = ReadNumber(GoalText.Get());
  if (p != 0 && p > g) {
    player->SetGradientEnabled(false);
    player->SetColor(OrvaneColor::ScoreBustRed);
  } else if (p != 0 && p == g) {
    player->SetGradient(_goalGradient);
    player->SetGradientEnabled(true);
    player->SetColor(tween::Color{1, 1, 1, 1});
  } else {
    player->SetGradientEnabled(false);
    player->SetColor(OrvaneColor::CardDarkBlue);
  }
}

tween::Sequence NumbersAreaPanel::ShowGoal(int goal) {
  tween::Sequence s;
  ui::Ref<ui::Text> text = GoalText;
  // Written in a callback so the goal changes when the sequence plays, not when it is built.
  s.InsertCallback(0, [text, goal] {
    if (text) text->SetText(std::to_string(goal));
  });
  return s;
}

tween::Sequence NumbersAreaPanel::ChangeTheGoalEffect(int goal) {
  tween::Sequence s;
  ui::Text* text = GoalText.Get();
  if (!text) return s;
  ui::Ref<ui::ParticleSystem> circle = MagicCircleParticle;
  s.InsertCallback(0, [circle] {
    if (circle) {
      circle->GetNode().SetActive(true);
      circle->Play();
    }
    PlaySE(SEType::SpellChangeTheGoal);
  });
  s.Insert(0, tween::DOScale(text->GetNode(), 2.0f, 1.0));
  // The starting number is read while the sequence is built. If the text changes before it plays,
  // the count still starts from the earlier value.
  s.Insert(0, tween::DOTextInt(*text, ReadNumber(text), goal, 2.0).SetEase(tween::Ease::OutExpo));
  s.Insert(2.0, tween::DOScale(text->GetNode(), 1.0f, 0.3));
  return s;
}

// Shared by both scores. A missing text adds no time to s, so later appended steps move one second
// earlier. As with the goal, the starting number is the one shown at build time.
tween::Sequence NumbersAreaPanel::CountScore(tween::Sequence s, ui::Text* text, int score) {
  if (!text) return s;
  s.Append(tween::DOTextInt(*text, ReadNumber(text), score, 1.0).SetEase(tween::Ease::OutExpo));
  return s;
}

tween::Sequence NumbersAreaPanel::ShowPlayerScore(tween::Sequence s, int score) {
  return CountScore(std::move(s), PlayerScoreText.Get(), score);
}

tween::Sequence NumbersAreaPanel::ShowOpponentScore(tween::Sequence s, int score) {
  return CountScore(std::move(s), OpponentScoreText.Get(), score);
}

tween::Sequence NumbersAreaPanel::Reset() {
  tween::Sequence s;
  ui::Ref<ui::Text> player = PlayerScoreText;
  ui::Ref<ui::Text> opponent = OpponentScoreText;
  s.InsertCallback(0, [player, opponent] {
    if (player) player->SetText("0");
    if (opponent) opponent->SetText("0");
  });
  return s;
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
