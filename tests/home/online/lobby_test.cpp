// The online lobby on the real home screen against the embedded backend: name rules and editing,
// avatars, ranking, characters, match making with a second player, the join time-out on virtual
// time, cancelling, and the listeners' handling of queue and match values.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "shell/global/global_variables.hpp"
#include "shell/localization/localization.hpp"
#include "tests/home/online/lobby_fixture.hpp"

namespace {

using Orvane::Scripts::Common::GlobalVariables;
using Orvane::Scripts::Common::Localization;
using Orvane::Scripts::Home::Online::OnlineMatchController;
using lobby_testing::LobbyTest;
using lobby_testing::OtherPlayer;
namespace Views = Orvane::Scripts::Home::Online::Views;

// Each case gives a name and the key of the message expected for it, or no key when the name is
// accepted. The 30 letters followed by "!" break both the length and the character rule, and the
// character message must win. "Ann Lee, 3" shows that spaces and commas are allowed.
TEST(LobbyNameRules, LastFailingRuleDecides) {
  struct Case {
    std::string Name;
    std::optional<std::string> Key;
  } cases[] = {
      {"", "homeRequiredName"},
      {std::string(21, 'a'), std::nullopt},
      {std::string(22, 'a'), "homeUpTo20Chars"},
      {"Ann Lee, 3", std::nullopt},
      {"Ann!", "homeAlphanumericOnly"},
      {std::string(30, 'b') + "!", "homeAlphanumericOnly"},
      {"\xE3\x81\x82", "homeAlphanumericOnly"},
  };
  for (const auto& c : cases) {
    auto got = OnlineMatchController::ValidateName(c.Name);
    if (c.Key) {
      EXPECT_EQ(got, Localization::Get(*c.Key)) << c.Name;
    } else {
      EXPECT_FALSE(got) << c.Name;
    }
  }
}

TEST_F(LobbyTest, StartShowsThePlayerTheFourAvatarsAndTheRanking) {
  // Holds the data the screen was built from, as SetUp reloads it just before opening the home
  // screen.
  auto home = GlobalVariables::HomeEntity();
  auto& player = *lobby().MatchPlayerPanel;
  EXPECT_EQ(player.DisplayedNameText->GetText(), home->User.Name);
  EXPECT_EQ(player.RatingText->GetText(), std::to_string(home->User.Rating));
  std::vector<std::string> names;
  for (const auto& a : lobby().AvatarSelector->AvatarImages) names.push_back(a->ImageName);
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_FALSE(Shown(lobby().AvatarSelector->GetNode()));
  EXPECT_FALSE(Shown(lobby().MatchWaitingPanel->GetNode()));
  // The ranking holds the signed-in player once the listener has delivered it.
  ASSERT_TRUE(WaitFor([&] { return !vm().Ranking.Value().empty(); }, "the ranking"));
  auto& ranking = *lobby().RankingPanel;
  // Checked with ASSERT because the loop below uses one index for both lists.
  ASSERT_EQ(ranking.CellObjects.size(), vm().Ranking.Value().size());
  for (std::size_t i = 0; i < ranking.CellObjects.size(); ++i) {
    // Places count from 1, so the cell at index 0 reads "1".
    EXPECT_EQ(ranking.CellObjects[i]->RankingText->GetText(), std::to_string(i + 1));
    EXPECT_EQ(ranking.CellObjects[i]->UserNameText->GetText(), vm().Ranking.Value()[i].Name);
  }
  automation().Tap(lobby().MatchPlayerPanel->RankingButton->GetNode().GetPath());
  EXPECT_TRUE(Shown(ranking.GetNode()));
  automation().Tap(ranking.CloseButton->GetNode().GetPath());
  EXPECT_FALSE(Shown(ranking.GetNode()));
}

// Feeds the panel directly, without the backend. The ratings 1500, 1600 and 1400 are deliberately
// out of order: a panel that sorted them would show Al first instead of Cy.
TEST_F(LobbyTest, RankingPanelShowsRowsInTheOrderReceived) {
  auto& ranking = *lobby().RankingPanel;
  ranking.AddRanking({});
  EXPECT_TRUE(ranking.CellObjects.empty());
  ranking.AddRanking({{"c", "Cy", 1500, "2"}, {"a", "Al", 1600, "0"}, {"b", "Bo", 1400, "1"}});
  ASSERT_EQ(ranking.CellObjects.size(), 3u);
  const char* names[] = {"Cy", "Al", "Bo"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ranking.CellObjects[i]->RankingText->GetText(), std::to_string(i + 1));
    EXPECT_EQ(ranking.CellObjects[i]->UserNameText->GetText(), names[i]);
  }
  EXPECT_EQ(ranking.CellObjects[1]->AvatarImage->ImageName, "0");
  // An empty list must clear the three rows, which shows that each call replaces the rows instead
  // of adding to them.
  ranking.AddRanking({});
  // The child nodes are counted only after a frame has run, which gives the removal of the old
  // rows time to take effect.
  app().Frame(0);
  EXPECT_EQ(ranking.ScrollPanel->GetChildCount(), 0u);
}

TEST_F(LobbyTest, BadNameDisablesDoneAndAGoodOneIsSaved) {
  auto& player = *lobby().MatchPlayerPanel;
  automation().Tap(player.EditNameButton->GetNode().GetPath());
  EXPECT_FALSE(Shown(*player.DisplayedNamePanel));
  // The checks follow each SetText without a frame between them, so validation has to run within
  // the change itself.
  player.InputField->SetText("");
  EXPECT_TRUE(Shown(player.EditErrorText->GetNode()));
  EXPECT_EQ(player.EditErrorText->GetText(), Localization::Get("homeRequiredName"));
  EXPECT_FALSE(player.DoneEditingButton->IsInteractable());
  player.InputField->SetText("Bad!");
  EXPECT_EQ(player.EditErrorText->GetText(), Localization::Get("homeAlphanumericOnly"));
  player.InputField->SetText("Lobby Tester");
  EXPECT_FALSE(Shown(player.EditErrorText->GetNode()));
  EXPECT_TRUE(player.DoneEditingButton->IsInteractable());
  player.DoneEditingButton->Click();
  // Waits for both signs, since the name comes back from the backend in real time and the display
  // panel must have replaced the editor too.
  ASSERT_TRUE(WaitFor([&] { return player.DisplayedNameText->GetText() == "Lobby Tester" && Shown(*player.DisplayedNamePanel); },
                      "the saved name"));
  // Saved on the backend: a new lobby on reloaded home data shows it.
  ReloadHome();
  EXPECT_EQ(GlobalVariables::HomeEntity()->User.Name, "Lobby Tester");
}

TEST_F(LobbyTest, CancelledEditingPutsTheShownNameBack) {
  auto& player = *lobby().MatchPlayerPanel;
  // A copy, so the comparison at the end does not depend on what the label shows by then.
  const std::string shown = player.DisplayedNameText->GetText();
  automation().Tap(player.EditNameButton->GetNode().GetPath());
  player.InputField->SetText("Changed");
  // Leaves the field without the Done button, which counts as giving up the edit.
  player.InputField->Blur();
  app().Frame(0);
  EXPECT_TRUE(Shown(*player.DisplayedNamePanel));
  EXPECT_EQ(player.InputField->GetText(), shown);
}

TEST_F(LobbyTest, TappedAvatarIsSavedAndShown) {
  auto& player = *lobby().MatchPlayerPanel;
  // Picks an avatar other than the current one, so that there is a change to wait for whatever
  // earlier runs of the shared user saved: "2" leads to "3", anything else to "2".
  const std::string next = player.AvatarImage->ImageName == "2" ? "3" : "2";
  automation().Tap(player.AvatarImage->GetNode().GetPath());
  ASSERT_TRUE(Shown(lobby().AvatarSelector->GetNode()));
  // The image name doubles as the index, because the selector lists the avatars "0" to "3" in that
  // order.
  automation().Tap(lobby().AvatarSelector->AvatarImages[std::stoi(next)]->GetNode().GetPath());
  ASSERT_TRUE(WaitFor([&] { return player.AvatarImage->ImageName == next; }, "the saved avatar"));
  EXPECT_FALSE(Shown(lobby().AvatarSelector->GetNode()));
  // Fetches the home data from the backend again, so the check covers what was stored and not only
  // what is shown.
  ReloadHome();
  EXPECT_EQ(GlobalVariables::HomeEntity()->User.AvatarImageName, next);
}

TEST_F(LobbyTest, EveryCharacterGetsAPanelAndColoursRepeat) {
  auto& selector = *lobby().CharacterSelectorPanel;
  const auto& characters = GlobalVariables::MasterDataEntity()->Characters;
  ASSERT_EQ(selector.CharacterPanels.size(), characters.size());
  std::vector<Orvane::Scripts::Home::Entities::CharacterEntity> many;
  // Seven characters run past the colour table twice: indexes 0 to 6 must take colours 0, 1, 2, 0,
  // 1, 2, 0.
  for (int i = 0; i < 7; ++i) many.push_back({"c" + std::to_string(i), "Name " + std::to_string(i), "about"});
  // Initialising again replaces the panels made from the master data, so exactly seven are
  // expected and not seven more.
  selector.Initialize(many);
  app().Frame(0);
  ASSERT_EQ(selector.CharacterPanels.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(selector.CharacterPanels[i]->CharacterCard->CharactorId, many[i].Id);
    const tween::Color want = Views::CharacterSelectorPanel::Colors[i % 3];
    EXPECT_EQ(selector.CharacterPanels[i]->CharacterCard->FrontImage->GetColor(), want) << i;
  }
}

// The world x of a point of a text's own space (on an unturned text).
float WorldX(const ui::Text& text, float x) {
  // Scales the distance from the local left edge by the ratio of world to local width. With a
  // local rectangle from -50 of width 100 and a world one from 200 of width 50, x = 0 gives 200 +
  // 50 * 50 / 100 = 225. The text's rectangle must not have zero width.
  const ui::Rect local = text.GetNode().GetRect();
  const ui::Rect world = text.GetNode().GetWorldBounds();
  return world.x + (x - local.x) * world.w / local.w;
}

// On the narrow character cards every spell row lies within its level header's width (none
// beyond its right edge or out of sight), and every spell name stays on one line inside its box,
// in English and in Japanese.
TEST_F(LobbyTest, CharacterCardSpellRowsShareTheirHeaderWidthAndNamesFitOneLine) {
  // The master data is global and outlives the test. A destructor puts English back even when an
  // ASSERT leaves the test early, so later tests do not meet Japanese names.
  struct RestoreEnglish {
    ~RestoreEnglish() { LobbyTest::LoadMasterData("en"); }
  } restore;
  auto& selector = *lobby().CharacterSelectorPanel;
  OpenSelector();
  ASSERT_TRUE(Shown(selector.GetNode()));
  for (const std::string locale : {"en", "ja"}) {
    LoadMasterData(locale);
    // Loading changes only the global data; the panels must be rebuilt from it, and the frame that
    // follows lets their layout settle before anything is measured.
    selector.InitializeFromMasterData();
    app().Frame(0);
    ASSERT_EQ(selector.CharacterPanels.size(), GlobalVariables::MasterDataEntity()->Characters.size()) << locale;
    bool sawJapanese = false;
    for (const auto& panel : selector.CharacterPanels) {
      const auto& list = *panel->CharacterCard->SpellListPanel;
      const std::string card = panel->CharacterCard->CharactorId + " (" + locale + ")";
      std::size_t spells = 0;
      // Adds up the spells of all levels, so that a spell without a row is caught here; the checks
      // below see only rows that exist.
      for (const auto& levels : panel->GetSpellLevelViewEntityMap()) spells += levels.second.size();
      ASSERT_EQ(list.AllCells().size(), spells) << card;
      for (const auto& groupRef : list.GroupPanelObjects) {
        const ui::Rect header = groupRef->HeaderBasePanel->GetNode().GetWorldBounds();
        for (const auto& cellRef : groupRef->CellObjects) {
          const auto& cell = *cellRef;
          const std::string what = card + " " + cell.GetViewEntity()->Name;
          const ui::Rect row = cell.GetNode().GetWorldBounds();
          // Both edges and the width are compared in world units, with a small margin for rounding
          // in the layout.
          EXPECT_GE(row.x, header.x - 0.01f) << what;
          EXPECT_LE(row.XMax(), header.XMax() + 0.01f) << what;
          EXPECT_NEAR(row.w, header.w, 0.01f) << what;
          // The name: one line inside its box, clear of the spell's picture and of the cost.
          const ui::Text& name = *cell.SpellNameText;
          const ui::TextLayout& layout = name.GetLayout();
          const ui::Rect box = name.GetNode().GetRect();
          ASSERT_EQ(layout.lines.size(), 1u) << what;
          const auto& line = layout.lines.front();
          // The layout and the box are both in the text's own space, so they compare directly. The
          // checks against the icon and the cost involve other nodes and therefore go through
          // WorldX.
          EXPECT_LE(line.left + line.width, box.XMax() + 0.5f) << what;
          EXPECT_LE(layout.bounds.h, box.h + 0.5f) << what;
          EXPECT_GE(WorldX(name, line.left), cell.SpellIcon->GetNode().GetWorldBounds().XMax()) << what;
          const ui::Text& cost = *cell.ManaText;
          // Compares with the left edge of the drawn cost, not of its box, so the name may reach
          // into empty space of that box but not touch the digits.
          EXPECT_LE(WorldX(name, line.left + line.width), WorldX(cost, cost.GetLayout().bounds.x)) << what;
          // In UTF-8 every byte of a non-ASCII character is 0x80 or above, so one such byte is
          // enough to tell that a name is not plain English text.
          for (unsigned char c : cell.GetViewEntity()->Name) sawJapanese = sawJapanese || c >= 0x80;
        }
      }
    }
    // Guards the test itself: if the locale did not change, the second round would measure English
    // names again and pass for nothing.
    EXPECT_EQ(sawJapanese, locale == "ja");
  }
}

// A tap anywhere on a character card picks the character, also on its spell rows and level
// headers (there the rows only show the spells; the detail panel is where they can be tapped).
TEST_F(LobbyTest, ATapOnACharacterCardsSpellRowsPicksTheCharacter) {
  enum class Target { Row, Header, Centre };
  for (Target target : {Target::Row, Target::Header, Target::Centre}) {
    // A successful tap closes the selector and starts a search, so each target gets a fresh home
    // screen. The references below are fetched after this call because it destroys the previous
    // screen.
    OpenHome();
    auto& selector = *lobby().CharacterSelectorPanel;
    OpenSelector();
    ASSERT_TRUE(Shown(selector.GetNode()));
    auto& card = *selector.CharacterPanels.front()->CharacterCard;
    ASSERT_FALSE(card.SpellListPanel->GroupPanelObjects.empty());
    auto& group = *card.SpellListPanel->GroupPanelObjects.front();
    ui::Node& node = target == Target::Row      ? group.CellObjects.front()->GetNode()
                     : target == Target::Header ? group.HeaderBasePanel->GetNode()
                                                : card.GetNode();
    const ui::Rect r = node.GetWorldBounds();
    // Taps at a position instead of calling Click, so that the hit test decides which node
    // receives it. That is the point here: a row or header that kept the tap for itself would
    // leave the character unpicked.
    const auto tap = automation().TapAt({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    app().Frame(0);
    EXPECT_EQ(vm().CharacterId, card.CharactorId) << node.GetPath() << " took the tap as " << tap.hitPath;
    // Without the waiting panel no search is on screen, so there is nothing to cancel and the next
    // target can start.
    if (!Shown(lobby().MatchWaitingPanel->GetNode())) continue;
    // Cancel the search it started, so that no later test meets this player in the queue.
    Step(1.55);
    lobby().MatchWaitingPanel->CancelButton->Button->Click();
    ASSERT_TRUE(WaitFor([&] { return !Shown(lobby().MatchWaitingPanel->GetNode()); }, "the cancel"));
  }
}

TEST_F(LobbyTest, SelectingACharacterHidesTheSelectorAndRestoresTheCard) {
  auto& selector = *lobby().CharacterSelectorPanel;
  automation().Tap(lobby().MatchPlayerPanel->StartButtonPanel->GetNode().GetPath());
  Step(0.6);
  ASSERT_TRUE(Shown(selector.GetNode()));
  EXPECT_FLOAT_EQ(selector.CanvasGroup->GetAlpha(), 1);
  auto& panel = *selector.CharacterPanels.front();
  selector.CharacterPanels.front()->CharacterCard->Button->Click();
  // One frame is enough for the pick to take effect: the card turns transparent and the waiting
  // panel shows, while the selector itself goes away only during the 1.55 s stepped below.
  app().Frame(0);
  EXPECT_FLOAT_EQ(panel.CharacterCard->CanvasGroup->GetAlpha(), 0);
  EXPECT_TRUE(Shown(lobby().MatchWaitingPanel->GetNode()));
  Step(1.55);
  EXPECT_FALSE(Shown(selector.GetNode()));
  EXPECT_FLOAT_EQ(panel.CharacterCard->CanvasGroup->GetAlpha(), 1);
  // The temporary copy of the card must be gone by the time the real card is visible again.
  EXPECT_EQ(selector.GetNode().Find("SelectedCharacterCopy"), nullptr);
  EXPECT_EQ(vm().CharacterId, panel.CharacterCard->CharactorId);
  // Cancel while searching: the cancel ends with the waiting panel hidden.
  lobby().MatchWaitingPanel->CancelButton->Button->Click();
  ASSERT_TRUE(WaitFor([&] { return !Shown(lobby().MatchWaitingPanel->GetNode()); }, "the cancel"));
  EXPECT_FALSE(vm().ListeningRanking());
}

TEST_F(LobbyTest, DetailHighlightsOnlyTheLastTappedSpell) {
  auto& selector = *lobby().CharacterSelectorPanel;
  OpenSelector();
  selector.CharacterPanels.front()->DetailButtonPanel->Button->Click();
  Step(0.6);
  auto& detail = *lobby().CharacterDetailPanel;
  ASSERT_TRUE(Shown(detail.GetNode()));
  auto cells = detail.SpellListPanel->AllCells();
  // The test needs one spell to lose the highlight and another to gain it.
  ASSERT_GE(cells.size(), 2u);
  cells[0]->BackgroundButton->Click();
  cells[1]->BackgroundButton->Click();
  const tween::Color purple = Views::CharacterDetailPanel::SelectedColor;
  // Tapping the second spell must take the colour off the first, so at most one of the two is
  // marked.
  EXPECT_NE(cells[0]->BackgroundImage->GetColor(), purple);
  EXPECT_EQ(cells[1]->BackgroundImage->GetColor(), purple);
  EXPECT_TRUE(Shown(*detail.EffectPanel));
  EXPECT_EQ(detail.EffectText->GetText(), cells[1]->GetViewEntity()->Effect);
  // A tap on the background closes the panel; the step lets its closing animation run before the
  // check.
  detail.BackgroundButton->Click();
  Step(0.6);
  EXPECT_FALSE(Shown(detail.GetNode()));
}

TEST_F(LobbyTest, QueueValuesWithoutAMatchPathKeepSearching) {
  using Event = Orvane::Scripts::Match::Common::NodeValueEvent;
  // Events go straight into the view model, so no backend takes part. An entry without a path, an
  // empty node and an error must all leave the search as it is; only the event with "matchPath"
  // opens the way to join.
  vm().HandleMatchQueueChanged(Event{nlohmann::json{{"characterId", "x"}}, std::nullopt});
  vm().HandleMatchQueueChanged(Event{nullptr, std::nullopt});
  vm().HandleMatchQueueChanged(Event{nullptr, std::string("permission denied")});
  EXPECT_FALSE(vm().CanJoinMatch.Value());
  vm().HandleMatchQueueChanged(Event{nlohmann::json{{"matchPath", "m1"}}, std::nullopt});
  EXPECT_TRUE(vm().CanJoinMatch.Value());
  EXPECT_EQ(vm().MatchPath(), "m1");
}

TEST_F(LobbyTest, MatchNodeOpensTheMatchOnlyWhenEveryoneJoined) {
  using Event = Orvane::Scripts::Match::Common::NodeValueEvent;
  // The queue event supplies the path "m2" that the match info checked at the end must carry; the
  // match node itself does not contain it.
  vm().HandleMatchQueueChanged(Event{nlohmann::json{{"matchPath", "m2"}}, std::nullopt});
  // Cleared so that the info found at the end can only have been set by the accepted match node.
  GlobalVariables::SetMatchInfo(std::nullopt);
  // Builds a match node with this player in the second place, which is why user index 1 is
  // expected below. The argument decides whether this player has joined; the other one always has.
  auto match = [&](bool bothJoined) {
    return nlohmann::json{
        {"Users", {{{"Id", "other"}, {"IsJoined", true}}, {{"Id", MyId()}, {"IsJoined", bothJoined}}}},
        {"Statuses", {{{"UserId", "other"}}, {{"UserId", MyId()}}}}};
  };
  vm().HandleMatchChange(Event{match(false), std::nullopt});
  vm().HandleMatchChange(Event{nlohmann::json("not a match"), std::nullopt});
  EXPECT_FALSE(vm().CanMoveMatch.Value());
  nlohmann::json stranger = match(true);
  // Everyone has joined here, but the statuses name a third user instead of this player. The
  // client has no place of its own in such a match, so it must not open it.
  stranger["Statuses"] = {{{"UserId", "other"}}, {{"UserId", "third"}}};
  vm().HandleMatchChange(Event{stranger, std::nullopt});
  EXPECT_FALSE(vm().CanMoveMatch.Value());
  vm().HandleMatchChange(Event{match(true), std::nullopt});
  EXPECT_TRUE(vm().CanMoveMatch.Value());
  auto info = GlobalVariables::MatchInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, Orvane::Scripts::Common::MatchInfoEntity::OnlineMatch("m2", 1));
  ASSERT_TRUE(WaitFor([&] { return ScreenName() == "MatchScene"; }, "the match screen"));
}

// Two players find each other; both join, and the lobby opens the match screen as its own index.
TEST_F(LobbyTest, TwoPlayersFindEachOtherAndTheMatchOpens) {
  OtherPlayer other("Other Player");
  const auto& characters = GlobalVariables::MasterDataEntity()->Characters;
  ASSERT_GE(characters.size(), 2u);
  OpenSelector();
  lobby().CharacterSelectorPanel->CharacterPanels[0]->CharacterCard->Button->Click();
  // The lobby player has to be in the queue before the other one asks, so that the second request
  // finds someone to be matched with.
  ASSERT_TRUE(WaitFor([&] { return vm().ListeningMatchQueue(); }, "the queue entry"));
  const auto queued = other.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", characters[1].Id}});
  ASSERT_TRUE(WaitFor([&] { return vm().ListeningMatch(); }, "the match found"));
  // Searching backwards from position 0 can only match at the start, so this is a prefix test;
  // whatever the panel adds after the message is ignored.
  EXPECT_EQ(lobby().MatchWaitingPanel->StatusText->GetText().rfind(Localization::Get("homeMatchFound"), 0), 0u);
  other.Call("v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", vm().MatchPath()}});
  // Only the other player's join is sent by the test. The lobby sends its own, and the screen
  // changes once both are recorded.
  ASSERT_TRUE(WaitFor([&] { return ScreenName() == "MatchScene"; }, "the match screen"));
  auto info = GlobalVariables::MatchInfo();
  ASSERT_TRUE(info && info->IsOnlineMatch);
  EXPECT_EQ(info->MatchType, "matches");
  EXPECT_FALSE(info->MatchPath.empty());
  (void)queued;

  // A client started again while the match runs is offered to go back to it.
  const auto match = *info;
  // With the info cleared, the equality check after the tap proves that the offer restored the
  // match.
  GlobalVariables::SetMatchInfo(std::nullopt);
  // Must be set before OpenHome, since SetUp switched it off and the lobby looks at it when it
  // starts. The lobby clears it again, so one start makes at most one offer.
  OnlineMatchController::OfferRunningMatchOnStart = true;
  OpenHome();
  auto& alert = *controller().AlertPanel;
  ASSERT_TRUE(WaitFor([&] { return Shown(alert.GetNode()); }, "the running match's offer"));
  EXPECT_EQ(alert.TitleText->GetText(), Localization::Get("homeReturnToMatchTitle"));
  EXPECT_FALSE(OnlineMatchController::OfferRunningMatchOnStart);
  automation().Tap(alert.RightButton->GetNode().GetPath());
  ASSERT_TRUE(WaitFor([&] { return ScreenName() == "MatchScene"; }, "the match screen again"));
  EXPECT_EQ(GlobalVariables::MatchInfo(), match);

  // Once the match is over nothing is offered.
  other.Call("v1_gameRetire", {{"matchType", "matches"}, {"matchPath", match.MatchPath}});
  OnlineMatchController::OfferRunningMatchOnStart = true;
  OpenHome();
  Step(0.2);
  // The cleared flag shows that the lobby has dealt with its start. Without this wait the missing
  // alert could simply mean that it had not looked yet.
  ASSERT_TRUE(WaitFor([&] { return !OnlineMatchController::OfferRunningMatchOnStart; }, "the lobby"));
  // There is no event to wait for when nothing is offered, so at least 100 ms of real time (50
  // times 2 ms) pass with frames running, to give a wrong offer the chance to appear.
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    app().Frame(0);
  }
  EXPECT_FALSE(Shown(controller().AlertPanel->GetNode()));
}

// The opponent never joins: 11 virtual seconds after the join the match making is cancelled and
// the waiting panel offers Retry and Cancel; Retry searches again with the same character.
TEST_F(LobbyTest, JoinTimeOutOffersRetryWithTheSameCharacter) {
  OtherPlayer other("Silent Player");
  const auto& characters = GlobalVariables::MasterDataEntity()->Characters;
  // Takes the second character while the other player takes the first, so the check after Retry
  // cannot pass by picking up the opponent's choice.
  auto& card = *lobby().CharacterSelectorPanel->CharacterPanels[1]->CharacterCard;
  OpenSelector();
  card.Button->Click();
  ASSERT_TRUE(WaitFor([&] { return vm().ListeningMatchQueue(); }, "the queue entry"));
  other.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", characters[0].Id}});
  ASSERT_TRUE(WaitFor([&] { return vm().ListeningMatch(); }, "the match found"));
  auto& waiting = *lobby().MatchWaitingPanel;
  // Still the full 11, because WaitFor runs only frames of length zero and the countdown lives on
  // virtual time.
  EXPECT_EQ(controller().AfterJoinTimer()->RemainingCountDown.Value(), 11);
  // Stops half a second short of the limit, where nothing may have changed; the next 0.6 s bring
  // the total to 11.1 s and past it.
  Step(10.5);
  EXPECT_TRUE(vm().ListeningMatch());
  EXPECT_FALSE(Shown(waiting.RetryButton->GetNode()));
  Step(0.6);
  EXPECT_TRUE(controller().CancelDueToTimeUpJoining());
  // The time-out fires in virtual time, but the cancelling it starts is answered by the backend in
  // real time, hence a wait and not another step.
  ASSERT_TRUE(WaitFor([&] { return Shown(waiting.RetryButton->GetNode()); }, "the retry state"));
  EXPECT_TRUE(Shown(waiting.CancelButton->GetNode()));
  EXPECT_EQ(waiting.StatusText->GetText(), Localization::Get("homeCouldNotJoinMatch"));
  EXPECT_FALSE(vm().ListeningMatch());
  // Takes the silent player out of match making as well, so that the retried search stays a search
  // and does not meet the same opponent again.
  other.Call("v1_matchMakingCancel");
  waiting.RetryButton->Button->Click();
  app().Frame(0);
  EXPECT_EQ(vm().CharacterId, card.CharactorId);
  EXPECT_FALSE(Shown(waiting.RetryButton->GetNode()));
  EXPECT_EQ(waiting.StatusText->GetText().rfind(Localization::Get("homeSearchingNewMatch"), 0), 0u);
  ASSERT_TRUE(WaitFor([&] { return vm().ListeningMatchQueue(); }, "the queue entry again"));
  // Leaves the queue before the test ends; the server is shared, and a later test's second player
  // could otherwise be paired with this entry.
  waiting.CancelButton->Button->Click();
  ASSERT_TRUE(WaitFor([&] { return !Shown(waiting.GetNode()); }, "the cancel"));
}

TEST_F(LobbyTest, SettingsReplayTheTutorial) {
  automation().Tap(lobby().SettingsButton->GetNode().GetPath());
  auto& settings = *lobby().SettingsPanel;
  ASSERT_TRUE(Shown(settings.GetNode()));
  automation().Tap(settings.TutorialButton->GetNode().GetPath());
  // The screen change follows later than the tap, so it is waited for; the tutorial's match info
  // must be in place by then.
  ASSERT_TRUE(WaitFor([&] { return ScreenName() == "TutorialScene"; }, "the tutorial"));
  EXPECT_EQ(GlobalVariables::MatchInfo(), Orvane::Scripts::Common::MatchInfoEntity::Tutorial());
}

TEST_F(LobbyTest, CommunityAlertKeepsItsJoinButtonAndCancelCloses) {
  automation().Tap(lobby().SupportButton->GetNode().GetPath());
  auto& alert = *controller().AlertPanel;
  ASSERT_TRUE(Shown(alert.GetNode()));
  EXPECT_EQ(alert.TitleText->GetText(), OnlineMatchController::CommunityTitle);
  EXPECT_EQ(alert.RightButton->ButtonText->GetText(), "Join");
  // Only the left button is pressed, and it must close the alert without any frame running in
  // between.
  alert.LeftButton->Button->Click();
  EXPECT_FALSE(Shown(alert.GetNode()));
}

}  // namespace
