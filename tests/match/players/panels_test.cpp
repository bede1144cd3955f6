// The players area's panels on a headless app, on virtual time: health bars, mana, the stay
// badge, the action buttons, the turn banner, the time limit and the opponent's level-up banner.
#include <gtest/gtest.h>

#include <cmath>

#include "match/players/views/players_layout.hpp"
#include "shell/widgets/orvane_color.hpp"
#include "tests/match/players/players_test_support.hpp"

namespace {

using namespace players_testing;
using Orvane::Scripts::Common::OrvaneColor;
using Orvane::Scripts::Common::SEType;
using Orvane::Scripts::Match::Players::HealthBarViewEntity;
using Orvane::Scripts::Match::Players::PlayerManaViewEntity;
using Orvane::Scripts::Match::Players::PlayerViewEntity;
namespace Views = Orvane::Scripts::Match::Players::Views;

// Each test gets a freshly built players area. Most tests ask a panel for a sequence, check its
// length, play it and then move the virtual clock to chosen moments to look at the nodes. Sounds
// are counted by difference, since earlier steps of a test may have played some.
class PanelsTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    Build();
  }
  // Plays s at once and runs the clock for seconds.
  void Play(tween::Sequence s, double seconds) {
    s.Play();
    Run(seconds);
  }
  Views::HealthBar& bar() { return *player().HealthBar; }
};

// Gives a bool, so EXPECT_TRUE can add its own message. Colours caught in the middle of a blink
// are compared with a wider eps.
bool Near(float a, float b, float eps = 0.01f) { return std::fabs(a - b) <= eps; }

TEST_F(PanelsTest, InitBarCutsTheBarIntoOnePartPerDefaultBet) {
  struct Case {
    int maxHealth, bet, marks;
  };
  // The number of marks is the whole number of bets in the maximum, less one: 100 / 30 gives 3 and
  // so 2 marks, while 100 / 60 gives 1 and so none. A bet of zero or less must give none either,
  // without a division by it.
  for (const Case c : {Case{100, 10, 9}, Case{100, 30, 2}, Case{100, 60, 0}, Case{100, 0, 0}, Case{100, -5, 0}}) {
    bar().InitBar(c.maxHealth, c.bet);
    ASSERT_EQ(bar().Marks().size(), static_cast<std::size_t>(c.marks)) << c.maxHealth << "/" << c.bet;
    const float left = bar().LeftPoint->GetPosition().x, right = bar().RightPoint->GetPosition().x;
    for (int i = 0; i < c.marks; ++i) {
      const ui::Node* mark = bar().Marks()[i].Get();
      ASSERT_TRUE(mark && mark->IsActiveSelf());
      // The marks share the bar evenly instead of standing at multiples of the bet: with a bet of
      // 30 they are at one third and two thirds of the way, not at 30 and 60 percent.
      EXPECT_NEAR(mark->GetPosition().x, left + (i + 1) * (right - left) / (c.marks + 1), 0.01) << i;
    }
    EXPECT_EQ(bar().CurrentHealthText->GetText(), std::to_string(c.maxHealth));
    EXPECT_EQ(bar().MaxHealthText->GetText(), "/" + std::to_string(c.maxHealth));
  }
  // The last case has no marks, so after this frame only the fixed children should be left to
  // count.
  app().Frame(0);
  // Marks of an earlier call are gone.
  EXPECT_EQ(bar().BaseBar->GetChildCount(), 5u);  // two layers, two ends and the template
}

TEST_F(PanelsTest, ALethalBetBlinksUntilAStatusWithHealthToSpare) {
  Play(bar().SetHealth({.CurrentHealth = 100, .MaxHealth = 100, .HealthBet = 10}), 1.5);
  EXPECT_FALSE(bar().IsWarning());
  // The front layer shows the health that is not at stake: (100 - 10) / 100 = 0.9. The strip
  // behind it stands for the bet.
  EXPECT_TRUE(Near(bar().HealthImage->GetFillAmount(), 0.9f));

  // The bet takes all that is left: the strip at stake blinks red and yellow.
  Play(bar().SetHealth({.CurrentHealth = 20, .MaxHealth = 100, .HealthBet = 20}), 0.5);
  // The warning is about the bet against the health left, here 20 against 20, and not about low
  // health as such.
  EXPECT_TRUE(bar().IsWarning());
  const tween::Color red = OrvaneColor::ScoreBustRed;
  EXPECT_TRUE(Near(bar().HealthBetImage->GetColor().r, red.r, 0.05f)) << "red half a second in";
  EXPECT_TRUE(Near(bar().HealthBetImage->GetColor().g, red.g, 0.05f));
  // The colour is looked at 0.5, 1 and 1.5 seconds after the start and found red, yellow and red,
  // so one full blink takes a second.
  Run(0.5);
  EXPECT_TRUE(Near(bar().HealthBetImage->GetColor().g, tween::Color(OrvaneColor::HealthBetYellow).g, 0.05f))
      << "and yellow again";
  Run(0.5);
  EXPECT_TRUE(bar().IsWarning());
  EXPECT_TRUE(Near(bar().HealthBetImage->GetColor().g, red.g, 0.05f)) << "over and over";

  // More health than bet: the loop stops and the strip is yellow.
  Play(bar().SetHealth({.CurrentHealth = 30, .MaxHealth = 100, .HealthBet = 10}), 1.2);
  EXPECT_FALSE(bar().IsWarning());
  EXPECT_EQ(bar().HealthBetImage->GetColor(), tween::Color(OrvaneColor::HealthBetYellow));
  Run(1);
  EXPECT_EQ(bar().HealthBetImage->GetColor(), tween::Color(OrvaneColor::HealthBetYellow));
}

TEST_F(PanelsTest, ANewGameAfterALostOneRedrawsTheStripWithTheSameBet) {
  Play(bar().SetHealth({.CurrentHealth = 100, .MaxHealth = 100, .HealthBet = 10}), 1.2);
  // The lost bet leaves the text and the strip: the strip shrinks to 90 / 100 = 0.9, where the
  // front layer already ended, so nothing is shown at stake any more.
  tween::Sequence damage = bar().TakeDamage({.CurrentHealth = 90, .MaxHealth = 100, .HealthBet = 10});
  EXPECT_DOUBLE_EQ(damage.Duration(), 0.5);
  Play(damage, 0.6);
  EXPECT_EQ(bar().CurrentHealthText->GetText(), "90");
  EXPECT_TRUE(Near(bar().HealthBetImage->GetFillAmount(), 0.9f));
  ASSERT_TRUE(bar().Shown());
  // If the bet of 10 were still remembered, the next status, with the same health and the same
  // bet, would look unchanged and the strip would not come back.
  EXPECT_EQ(bar().Shown()->HealthBet, 0) << "the remembered bet is cleared";

  // Same health, same bet as the last game: only the strip is drawn again.
  tween::Sequence next = bar().SetHealth({.CurrentHealth = 90, .MaxHealth = 100, .HealthBet = 10});
  // Half a second is the strip's movement alone, as the health has not changed.
  EXPECT_DOUBLE_EQ(next.Duration(), 0.5);
  Play(next, 0.6);
  // The new bet is taken off the health that is left: (90 - 10) / 100 = 0.8.
  EXPECT_TRUE(Near(bar().HealthImage->GetFillAmount(), 0.8f));
  EXPECT_EQ(bar().CurrentHealthText->GetText(), "90");

  // A won game covers the strip again; the text stays.
  Play(bar().RecoverBet({.CurrentHealth = 90, .MaxHealth = 100, .HealthBet = 10}), 0.6);
  // The front layer grows back over the strip to 90 / 100, since a won bet costs no health.
  EXPECT_TRUE(Near(bar().HealthImage->GetFillAmount(), 0.9f));
  EXPECT_EQ(bar().CurrentHealthText->GetText(), "90");
}

TEST_F(PanelsTest, ManaRisesWithSoundAndGrowthFallsWithACountOnly) {
  Views::ManaPanel& mana = *player().ManaPanel;
  ui::Node& number = mana.ManaText->GetNode();
  // A known starting value. The sound count is read after it, so a sound from this step cannot
  // disturb the checks below.
  Play(mana.SetMana(tween::Sequence(), {.Mana = 3}), 1);

  const int sounds = SoundCount();
  tween::Sequence rise = mana.SetMana(tween::Sequence(), {.Mana = 10});
  // Two halves of 0.4 seconds: the number counts up while it grows to four times its size, and
  // then it shrinks back.
  EXPECT_DOUBLE_EQ(rise.Duration(), 0.8);
  rise.Play();
  // Halfway through the count, so the text must lie strictly between the old value and the new
  // one.
  Run(0.2);
  EXPECT_EQ(SoundCount(), sounds + 1);
  EXPECT_NE(LastSound().find(SoundOf(SEType::ManaBonus)), std::string::npos) << LastSound();
  const int midway = std::stoi(mana.ManaText->GetText());
  EXPECT_GT(midway, 3);
  EXPECT_LT(midway, 10);
  Run(0.2);
  EXPECT_EQ(mana.ManaText->GetText(), "10");
  // The count and the growth end together, 0.4 seconds in.
  EXPECT_NEAR(number.GetLocalScale().x, 4, 0.05);
  // Goes a little past the end, to 0.85 seconds, so the last step of the shrinking has been
  // applied.
  Run(0.45);
  EXPECT_NEAR(number.GetLocalScale().x, 1, 0.01);

  tween::Sequence fall = mana.SetMana(tween::Sequence(), {.Mana = 4});
  // Only the count is left, without the growth and the shrinking, so a fall takes half as long as
  // a rise.
  EXPECT_DOUBLE_EQ(fall.Duration(), 0.4);
  Play(fall, 0.45);
  EXPECT_EQ(mana.ManaText->GetText(), "4");
  EXPECT_NEAR(number.GetLocalScale().x, 1, 0.001);
  EXPECT_EQ(SoundCount(), sounds + 1) << "no sound on a fall";

  EXPECT_DOUBLE_EQ(mana.SetMana(tween::Sequence(), {.Mana = 4}).Duration(), 0) << "unchanged mana adds nothing";
}

TEST_F(PanelsTest, TheStayBadgeFliesIntoTheManaCounterBeforeTheCountStarts) {
  Views::GainManaPanel& badge = *player().StayGainManaPanel;
  EXPECT_FALSE(badge.GetNode().IsActiveSelf());
  // Both positions are read before anything moves, because the badge later flies from one towards
  // the other and comes back.
  const ui::Vec3 home = badge.GetNode().GetPosition();
  const ui::Vec3 counter = player().ManaPanel->GetNode().GetPosition();
  Play(player().ManaPanel->SetMana(tween::Sequence(), {.Mana = 3}), 1);

  // The stay speech with the badge, then the next status built before the badge is up (both
  // queued, as the controller does).
  tween::Sequence stay = player().ShowStaySpeechText();
  // The badge is added to the speech's own sequence, so the two appear together. It shows the gain
  // of 2, which takes the counter from 3 to the 5 of the status below.
  area.PlayersPanel->ShowStayBonusMana(stay, 2);
  PlayerViewEntity me{.ManaViewEntity = {.Mana = 5}, .HealthBarViewEntity = {100, 100, 10}};
  PlayerViewEntity op{.ManaViewEntity = {}, .HealthBarViewEntity = {100, 100, 10}};
  // Built while the badge is still hidden, as neither sequence has played yet. The flight
  // therefore cannot depend on whether the badge is visible at this moment; it has to follow from
  // the ShowStayBonusMana call before it.
  tween::Sequence info = area.PlayersPanel->SetInfo(me, op);
  ::Common::CommandQueue::Instance().Enqueue(stay);
  ::Common::CommandQueue::Instance().Enqueue(info);
  // The queue plays one sequence after the other, so at this point only the speech and its badge
  // are running.
  Run(0.6);
  EXPECT_TRUE(badge.GetNode().IsActiveSelf());
  EXPECT_EQ(badge.BonusText->GetText(), "Stay");
  EXPECT_EQ(badge.ManaPanel->ManaText->GetText(), "2");
  EXPECT_NEAR(badge.CanvasGroup->GetAlpha(), 1, 0.01);
  EXPECT_TRUE(player().SpeechPanel->IsShown());

  Run(0.65);  // the speech has ended (it lasts one second); the status is a quarter second in
  EXPECT_FALSE(player().SpeechPanel->IsShown());
  const ui::Vec3 flying = badge.GetNode().GetPosition();
  // The badge is between its home and the counter, which lies below it, and it fades on the way.
  EXPECT_LT(flying.y, home.y);
  EXPECT_GT(flying.y, counter.y);
  EXPECT_LT(badge.CanvasGroup->GetAlpha(), 0.9f);
  EXPECT_EQ(player().ManaPanel->ManaText->GetText(), "3") << "the count waits for the flight";
  Run(0.3);
  // About 1.55 seconds in, the flight is over. The badge is hidden and put back at its starting
  // place, ready for the next stay.
  EXPECT_FALSE(badge.GetNode().IsActiveSelf());
  EXPECT_NEAR(badge.GetNode().GetPosition().y, home.y, 0.01) << "back home, hidden";
  // Long enough for the count from 3 to 5, which starts only after the flight.
  Run(1);
  EXPECT_EQ(player().ManaPanel->ManaText->GetText(), "5");
  // The next status without a stay has no flight.
  EXPECT_DOUBLE_EQ(area.PlayersPanel->SetInfo(me, op).Duration(), 0);
}

TEST_F(PanelsTest, SettingTheButtonsActiveTwiceMovesThemOnce) {
  Views::ActionPanel& draw = *player().DrawPanel;
  Views::ActionPanel& stay = *player().StayPanel;
  EXPECT_FALSE(draw.IsIn());
  EXPECT_NEAR(draw.GetNode().GetPosition().x, draw.OutPositionX(), 0.01);
  EXPECT_GT(draw.OutPositionX(), draw.InPositionX()) << "Draw slides out to the right";
  EXPECT_LT(stay.OutPositionX(), stay.InPositionX()) << "Stay slides out to the left";
  // Being out of sight and not taking input go together from the start, before any call to
  // SetButtonsActive.
  EXPECT_FALSE(draw.GetInteractable());

  // The first flag is the one for Draw. The false one at the end keeps Surrender at its
  // out-position while the others slide in.
  tween::Sequence in = player().SetButtonsActive(true, true, true, false);
  EXPECT_DOUBLE_EQ(in.Duration(), 0.3);
  Play(in, 0.35);
  EXPECT_NEAR(draw.GetNode().GetPosition().x, draw.InPositionX(), 0.01);
  EXPECT_TRUE(draw.GetInteractable());
  EXPECT_NEAR(player().SurrenderPanel->GetNode().GetPosition().x, player().SurrenderPanel->OutPositionX(), 0.01);

  // Switches the buttons' input off without moving them, so the next call finds them in place but
  // not usable.
  player().DisabledAllButtons();
  tween::Sequence again = player().SetButtonsActive(true, true, true, false);
  // A length of zero shows that the buttons' place is remembered. The flags are handled apart from
  // it, or Draw would stay switched off here.
  EXPECT_DOUBLE_EQ(again.Duration(), 0) << "nothing moves the second time";
  Play(again, 0.1);
  EXPECT_TRUE(draw.GetInteractable()) << "the flags are applied again";
  EXPECT_NEAR(draw.GetNode().GetPosition().x, draw.InPositionX(), 0.01);

  // Only Draw changes its flag, and it both slides out and stops taking input.
  Play(player().SetButtonsActive(false, true, true, false), 0.35);
  EXPECT_NEAR(draw.GetNode().GetPosition().x, draw.OutPositionX(), 0.01);
  EXPECT_FALSE(draw.GetInteractable());
}

TEST_F(PanelsTest, TheTurnBannerTakesOneSecondWithItsSoundAtTheStart) {
  Views::TurnChangePanel& banner = *area.TurnChangePanel;
  EXPECT_FALSE(banner.GetNode().IsActiveSelf());
  // The same banner is shown twice, so the second round also proves that the text and the colour
  // of the first are replaced.
  for (const bool mine : {true, false}) {
    tween::Sequence s = banner.Show(mine);
    EXPECT_DOUBLE_EQ(s.Duration(), 1.0);
    const int sounds = SoundCount();
    s.Play();
    // A frame of one millisecond is enough for what happens at the very start. A sound or a text
    // that came any later would be missed here.
    app().Frame(0.001);
    EXPECT_EQ(SoundCount(), sounds + 1);
    EXPECT_NE(LastSound().find(SoundOf(SEType::TurnChange)), std::string::npos);
    EXPECT_TRUE(banner.GetNode().IsActiveSelf());
    EXPECT_EQ(banner.MessageText->GetText(), mine ? "Your Turn" : "Opponent Turn");
    EXPECT_EQ(banner.MessagePanel->GetGraphic()->GetColor(),
              tween::Color(mine ? OrvaneColor::PlayerBlue : OrvaneColor::OpponentRed));
    Run(0.5);
    EXPECT_NEAR(banner.CanvasGroup->GetAlpha(), 1, 0.01);
    // Brings the total to 1.011 seconds, just past the banner's length, so its end has been
    // processed too.
    Run(0.51);
    EXPECT_TRUE(s.IsComplete());
    EXPECT_FALSE(banner.GetNode().IsActiveSelf());
  }
}

TEST_F(PanelsTest, TheLastTenSecondsFlourishOnlyOnThePlayersTurn) {
  Views::TimeLimitPanel& time = *area.TimeLimitPanel;
  struct Case {
    bool playerTurn;
    int tick;
    bool flourish;
  };
  // Ten is the first tick with the flourish, eleven is still without, and zero has it as well. On
  // the opponent's turn a tick of 5, well inside the last ten seconds, stays plain.
  for (const Case c : {Case{true, 10, true}, Case{true, 11, false}, Case{false, 5, false}, Case{true, 0, true}}) {
    // Tells the panel whose turn it is, which SetCurrentTime later relies on, and puts the text
    // back to 30 for each case.
    Play(time.SetTimeLimit(30, c.playerTurn), 0.01);
    EXPECT_EQ(time.TimeLimitText->GetText(), "30");
    const int sounds = SoundCount();
    tween::Sequence tick = time.SetCurrentTime(c.tick);
    // The length is the same with and without the flourish, one second, which matches the time
    // between two ticks.
    EXPECT_DOUBLE_EQ(tick.Duration(), 1.0);
    tick.Play();
    app().Frame(0.001);
    EXPECT_EQ(time.TimeLimitText->GetText(), std::to_string(c.tick));
    EXPECT_EQ(time.ExpansionTimeLimitText->GetNode().IsActiveSelf(), c.flourish) << c.tick;
    EXPECT_EQ(SoundCount(), sounds + (c.flourish ? 1 : 0)) << c.tick;
    if (c.flourish) {
      EXPECT_NE(LastSound().find(SoundOf(SEType::ClockTick)), std::string::npos);
      EXPECT_EQ(time.ExpansionTimeLimitText->GetText(), std::to_string(c.tick));
    }
    Run(1.0);
    // Both extras must be hidden when the tick is over, so that nothing of it shows during the
    // next one.
    EXPECT_FALSE(time.ExpansionTimeLimitText->GetNode().IsActiveSelf());
    EXPECT_FALSE(time.ShineImage->GetNode().IsActiveSelf());
  }
}

TEST_F(PanelsTest, TicksFromTheLimitEmptyTheTimeBarOneStepPerSecond) {
  Views::TimeLimitPanel& time = *area.TimeLimitPanel;
  // A limit of 4 keeps the sums simple: each tick takes a quarter off the bar.
  Play(time.SetTimeLimit(4, false), 0.01);
  EXPECT_EQ(time.TimeImage->GetFillAmount(), 1);
  EXPECT_EQ(time.TimeImage->GetColor(), tween::Color(OrvaneColor::OpponentRed));
  for (int t = 4; t >= 0; --t) {
    time.SetCurrentTime(t).Play();
    Run(0.5);
    // The first tick equals the limit and the bar is already full, so there is no movement to
    // measure. Later ones run from (t + 1) / 4 to t / 4: for t = 3 the bar goes from 1 to 0.75 and
    // stands at 0.875 halfway.
    if (t < 4) {
      EXPECT_NEAR(time.TimeImage->GetFillAmount(), (t + 0.5f) / 4, 0.02) << "linear, halfway at " << t;
    }
    Run(0.5);
    // The bar reaches its value exactly when the tick ends, so the next tick can start from there,
    // down to an empty bar at 0.
    EXPECT_NEAR(time.TimeImage->GetFillAmount(), t / 4.0f, 0.001) << t;
  }
}

TEST_F(PanelsTest, TheOpponentsLevelUpBannerNamesBothLevels) {
  Views::OpponentLevelUpPanel& banner = *area.LevelUpPanel;
  EXPECT_FALSE(banner.GetNode().IsActiveSelf());
  // Gives a sequence for the level pip, and the banner is then added to the same one, so both play
  // from a single call.
  tween::Sequence s = area.PlayersPanel->LevelOpponentUp(3);
  banner.Show(s, 3);
  EXPECT_DOUBLE_EQ(s.Duration(), 2.0);
  s.Play();
  Run(0.25);
  EXPECT_TRUE(banner.GetNode().IsActiveSelf());
  // The banner is given only the new level and works out the old one as one less, 3 - 1 = 2.
  EXPECT_EQ(banner.Text->GetText(), "The Opponent Level Up \r\n2 > 3");
  EXPECT_EQ(opponent().LevelPanel->Level3Image->GetColor(), tween::Color(OrvaneColor::Level3));
  // The pip of the level reached is lit by itself; the ones below it are not filled in on the way.
  EXPECT_EQ(opponent().LevelPanel->Level2Image->GetColor(), tween::Color(OrvaneColor::LevelInactive));
  Run(1.3);
  // About 1.55 seconds in, the banner is visibly growing, by more than a quarter of its size.
  EXPECT_GT(banner.GetNode().GetLocalScale().x, 1.25f);
  Run(0.5);
  EXPECT_FALSE(banner.GetNode().IsActiveSelf());
  // The scale is put back once the banner is hidden, so the next one does not start enlarged.
  EXPECT_EQ(banner.GetNode().GetLocalScale().x, 1);
}

TEST_F(PanelsTest, OnlyTheLevelsPipChangesAndOtherLevelsChangeNothing) {
  Views::LevelPanel& levels = *player().LevelPanel;
  // The first level's pip is lit from the start, before any SetLevel call.
  EXPECT_EQ(levels.Level1Image->GetColor(), tween::Color(OrvaneColor::Level1));
  Play(levels.SetLevel(4), 0.01);
  EXPECT_EQ(levels.Level4Image->GetColor(), tween::Color(OrvaneColor::Level4));
  EXPECT_EQ(levels.Level2Image->GetColor(), tween::Color(OrvaneColor::LevelInactive));
  // Level 1 and numbers without a pip, above or below the range, are ignored. Going back to 1 does
  // not put out the fourth pip either.
  for (int other : {1, 5, 0}) Play(levels.SetLevel(other), 0.01);
  EXPECT_EQ(levels.Level1Image->GetColor(), tween::Color(OrvaneColor::Level1));
  EXPECT_EQ(levels.Level4Image->GetColor(), tween::Color(OrvaneColor::Level4));
}

}  // namespace
