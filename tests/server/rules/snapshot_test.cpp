// Snapshots written from a match state, and the storage round trip of the state.
#include "server/rules/snapshot.hpp"

#include <gtest/gtest.h>

#include "server/rules/engine.hpp"
#include "tests/server/rules/fixtures.hpp"

#ifdef ORVANE_HAVE_MATCH_ENTITIES
#include "match/entities/match_entities.hpp"
#endif

namespace rules {
namespace {

using nlohmann::json;
using testing::Lay;

// Seat 0 is alice and seat 1 is bob, which is how the tests turn the seat numbers of the engine
// calls into the user ids of the snapshot. The last value of both users is unset, so no rating
// after the match is written unless a test fills it in.
SnapshotInfo Info() {
  SnapshotInfo info;
  info.Id = "m1";
  info.ConfigId = "standard";
  info.UpdatedAt = 1234;
  info.Users[0] = MatchUser{"alice", "Alice", "honest", "0", 1500, true, std::nullopt};
  info.Users[1] = MatchUser{"bob", "Bob", "sage", "2", 1480, true, std::nullopt};
  return info;
}

TEST(RulesSnapshot, AFreshGameLeavesOutEveryEmptyListAndUnsetValue) {
  const MatchState s = Lay({7}, {3}, {5, 1, 9});
  const json j = ToSnapshot(s, Info());
  EXPECT_EQ(j["Id"], "m1");
  EXPECT_EQ(j["UpdatedAt"], 1234);
  EXPECT_EQ(j["GameCount"], 1);
  EXPECT_FALSE(j.contains("Winner"));
  EXPECT_FALSE(j.contains("RetiredUserId"));
  const json& game = j["Game"];
  EXPECT_EQ(game["Goal"], 21);
  EXPECT_EQ(game["TurnUserId"], "alice");
  EXPECT_EQ(game["IsGameSet"], false);
  EXPECT_FALSE(game.contains("ActionLog"));
  EXPECT_FALSE(game.contains("Winner"));
  EXPECT_FALSE(game.contains("Surrenderer"));
  // Lay got 5, 1, 9 with 5 to be drawn next, and the snapshot lists the same cards sorted by
  // number.
  EXPECT_EQ(game["Deck"], json({1, 5, 9})) << "the deck's order is not given away";
  const json& hand = game["Statuses"][0];
  EXPECT_EQ(hand["UserId"], "alice");
  EXPECT_EQ(hand["NumberCards"], json::parse(R"([{"Number":7,"IsFace":false}])"));
  EXPECT_FALSE(hand.contains("UsedSpells"));
  EXPECT_EQ(hand["CanDraw"], true);
  EXPECT_EQ(hand["HealthBet"], 20);
  // Lay sets this bonus to 10 mana for each card in the hand, so one card gives 10.
  EXPECT_EQ(hand["NextDrawBonusMana"], 10);
  const json& status = j["Statuses"][1];
  EXPECT_EQ(status["UserId"], "bob");
  EXPECT_EQ(status["Level"], 1);
  // Lay's default settings change only the spells, so the level-up numbers here are the standard
  // ones.
  EXPECT_EQ(status["LevelUpMana"], 30);
  EXPECT_EQ(status["NextLevelStartBonusMana"], 20);
  EXPECT_EQ(status["BonusManaText"], "Start Bonus");
  EXPECT_EQ(status["LeftOfSurrender"], 2);
  EXPECT_EQ(j["Config"]["Id"], "standard");
  EXPECT_EQ(j["Config"]["TimeLimit"], 30);
  EXPECT_EQ(j["Users"][1]["CharacterId"], "sage");
  EXPECT_FALSE(j["Users"][1].contains("RatingAfterMatch"));
}

TEST(RulesSnapshot, TheDeckCanBeShownInDrawOrderWhenConfiguredSo) {
  const MatchState s = Lay({7}, {3}, {5, 1, 9});
  SnapshotInfo info = Info();
  info.RevealDeckOrder = true;
  // Lay stores the deck back to front (9, 1, 5) because the next card is the last element. Draw
  // order therefore means reading the stored deck from its end, which gives 5, 1, 9.
  EXPECT_EQ(ToSnapshot(s, info)["Game"]["Deck"], json({5, 1, 9}));
}

TEST(RulesSnapshot, ConsecutiveActionsOfOnePlayerShareOneLogEntry) {
  MatchState s = Lay({7, 2}, {3}, {5, 1, 9, 4});
  // The spell and the level-up leave the turn with seat 0, and only the draw passes it on. This
  // order therefore gives three actions of alice in a row before bob stays.
  ASSERT_TRUE(CastSpell(s, 0, Spell::EliminateHigh, 0).ok());
  ASSERT_TRUE(LevelUp(s, 0, 0).ok());
  ASSERT_TRUE(Draw(s, 0, 0).ok());
  ASSERT_TRUE(Stay(s, 1, 0).ok());
  const json log = ToSnapshot(s, Info())["Game"]["ActionLog"];
  // EliminateHigh takes the 9, the highest card of the deck 5, 1, 9, 4, so the draw that follows
  // still gets the 5. The effects are texts, also where they hold a number, and a stay has none.
  EXPECT_EQ(log, json::parse(R"([
    {"UserId":"alice","Actions":[{"Name":"Spell","SpellId":"EliminateHigh","Effect":"9"},
                                 {"Name":"Level Up","Effect":"2"},
                                 {"Name":"Draw","Effect":"5"}]},
    {"UserId":"bob","Actions":[{"Name":"Stay"}]}])"));
  const json used = ToSnapshot(s, Info())["Game"]["Statuses"][0]["UsedSpells"];
  EXPECT_EQ(used, json::parse(R"([{"Id":"EliminateHigh","Mana":10,"Argument":"9"}])"));
}

TEST(RulesSnapshot, AnEndedGameNamesItsWinnerAndADeckOutHasNoDeck) {
  // The deck holds a single card. Drawing the 4 brings alice to 13 and empties the deck, which
  // sets the game although nobody stayed; bob wins with 18 against a goal of 21.
  MatchState s = Lay({9}, {10, 8}, {4});
  ASSERT_TRUE(Draw(s, 0, 0).ok());
  const json game = ToSnapshot(s, Info())["Game"];
  EXPECT_EQ(game["IsGameSet"], true);
  EXPECT_EQ(game["Winner"], "bob");
  EXPECT_FALSE(game.contains("Deck"));
}

TEST(RulesSnapshot, ASurrenderNamesTheSurrenderer) {
  MatchState s = Lay({9, 2}, {10, 8}, {4, 5});
  ASSERT_TRUE(Surrender(s, 0, 0).ok());
  const json j = ToSnapshot(s, Info());
  EXPECT_EQ(j["Game"]["Surrenderer"], "alice");
  EXPECT_EQ(j["Game"]["Winner"], "bob");
  // The bet is 20 in a fresh game and 10 for the player who surrendered.
  EXPECT_EQ(j["Game"]["Statuses"][0]["HealthBet"], 10);
  EXPECT_FALSE(j["Statuses"][0].contains("BonusManaText"));
}

TEST(RulesSnapshot, TheLastGameCarriesTheMatchWinnerAndTheRatingsAfterTheMatch) {
  MatchState s = Lay({10, 10}, {10, 9}, {1, 2});
  // Bob's health is lowered to the standard bet of 20, so losing this one game (19 against 20)
  // takes it to 0 and ends the match as well as the game.
  s.Players[1].Health = 20;
  ASSERT_TRUE(Stay(s, 0, 0).ok());
  ASSERT_TRUE(Stay(s, 1, 0).ok());
  SnapshotInfo info = Info();
  info.Users[0].RatingAfterMatch = 1516;
  info.Users[1].RatingAfterMatch = 1464;
  const json j = ToSnapshot(s, info);
  EXPECT_EQ(j["Winner"], "alice");
  EXPECT_EQ(j["Game"]["IsGameSet"], true);
  // The rating is set as a number in the info but written as a text.
  EXPECT_EQ(j["Users"][0]["RatingAfterMatch"], "1516");
  EXPECT_EQ(j["Statuses"][1]["CurrentHealth"], 0);
}

TEST(RulesSnapshot, ARetiredMatchNamesWhoRetiredAndWhy) {
  MatchState s = Lay({10}, {10}, {1, 2});
  // Seat 0 is to act here, so this also shows that a player can retire outside their own turn.
  ASSERT_TRUE(Retire(s, 1).ok());
  SnapshotInfo info = Info();
  // The reason comes from the caller's info, while the retired user and the winner are worked out
  // from the match state.
  info.RetireReason = "Bob retired from the match.";
  const json j = ToSnapshot(s, info);
  EXPECT_EQ(j["RetiredUserId"], "bob");
  EXPECT_EQ(j["RetireReason"], "Bob retired from the match.");
  EXPECT_EQ(j["Winner"], "alice");
  EXPECT_EQ(j["Game"]["ActionLog"].back()["Actions"].back()["Name"], "Retire");
}

TEST(RulesSnapshot, AtTheHighestLevelThereIsNoFurtherLevelUp) {
  MatchState s = Lay({10}, {10}, {1, 2});
  // The level is set directly, which avoids paying for three level-ups. At level 1 the same two
  // fields hold 30 and 20; at the top level they are written as 0 and not left out.
  s.Players[0].Level = 4;
  const json status = ToSnapshot(s, Info())["Statuses"][0];
  EXPECT_EQ(status["LevelUpMana"], 0);
  EXPECT_EQ(status["NextLevelStartBonusMana"], 0);
}

#ifdef ORVANE_HAVE_MATCH_ENTITIES
TEST(RulesSnapshot, TheClientsRecordsReadEverySnapshotField) {
  namespace E = Orvane::Scripts::Match::Entities;
  MatchState s = Lay({7, 2}, {3, 6}, {5, 1, 9, 4});
  // Remove takes the last card of the opponent's hand, the 6, which leaves bob with only the 3.
  // The checks below read this from the hand size and from the logged effect.
  ASSERT_TRUE(CastSpell(s, 0, Spell::Remove, 0).ok());
  ASSERT_TRUE(Draw(s, 0, 0).ok());
  const E::MatchEntity m = rec::Read<E::MatchEntity>(ToSnapshot(s, Info()));
  ASSERT_TRUE(m.Game.has_value());
  EXPECT_EQ(m.Game->TurnUserId, "bob");
  ASSERT_EQ(m.Game->Statuses.size(), 2u);
  EXPECT_EQ(m.Game->Statuses[1].NumberCards.size(), 1u);
  ASSERT_TRUE(m.Game->ActionLog.has_value());
  EXPECT_EQ(m.Game->ActionLog->at(0).Actions.at(0).SpellId, "Remove");
  EXPECT_EQ(m.Game->ActionLog->at(0).Actions.at(0).Effect, "6");
  ASSERT_TRUE(m.Game->Statuses[0].UsedSpells.has_value());
  EXPECT_EQ(m.Game->Statuses[0].UsedSpells->at(0).Id, "Remove");
  // Lay gives 100 mana and a draw bonus of 20 for two cards; the spell costs 10, so 110 remain
  // after the draw.
  EXPECT_EQ(m.GetMatchStatus("alice")->Mana, 100 - 10 + 20);
  EXPECT_EQ(m.Config.NumberOfSurrender, 2);
  EXPECT_FALSE(m.IsMatchSet());
}
#endif

// --- Storage ------------------------------------------------------------------------------------

TEST(RulesStorage, ASavedStateLoadsBackExactlyAndPlaysOnTheSame) {
  MatchState s = NewMatch(Settings{}, {testing::kAllSpells, testing::kAllSpells}, 99);
  StartClock(s, 5'000);
  // The starting player is not passed to NewMatch here, so the moves go to whoever s.Turn names.
  // The draw and the stay put something in the log and the hands before the state is saved.
  ASSERT_TRUE(Draw(s, s.Turn, 6'000).ok());
  ASSERT_TRUE(Stay(s, s.Turn, 7'000).ok());
  const json saved = SaveState(s);
  // Going through dump and parse turns the state into text and back, as a real storage would, so a
  // value that survives only inside the json object would be noticed.
  const auto loaded = LoadState(json::parse(saved.dump()));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(SaveState(*loaded), saved);
  MatchState a = s, b = *loaded;
  // Both copies get the same moves at the same times until the game is set, so a difference at the
  // end can only come from what was loaded.
  while (a.Stage == Phase::Running) {
    ASSERT_TRUE(Stay(a, a.Turn, 8'000).ok());
    ASSERT_TRUE(Stay(b, b.Turn, 8'000).ok());
  }
  ASSERT_TRUE(StartNextGame(a, 9'000).ok());
  ASSERT_TRUE(StartNextGame(b, 9'000).ok());
  EXPECT_EQ(SaveState(a), SaveState(b)) << "the random generator continues where it was";
}

TEST(RulesStorage, AStateWhoseEmptyListsWereDroppedByTheStorageLoads) {
  MatchState s = NewMatch(Settings{}, {1, 1}, 5);
  json saved = SaveState(s);
  // Three ways an empty list can be missing are covered: the log is gone, one hand lacks its used
  // spells, and the other holds null instead. Saving again must write the lists as they were.
  saved.erase("Log");
  saved["Hands"][0].erase("Used");
  saved["Hands"][1]["Used"] = nullptr;
  const auto loaded = LoadState(saved);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(SaveState(*loaded), SaveState(s));
}

TEST(RulesStorage, DamagedStorageIsRejectedRatherThanLoaded) {
  const json good = SaveState(NewMatch(Settings{}, {1, 1}, 3));
  // Each call works on a fresh copy of the good state, so one change never adds to another and a
  // rejection belongs to that change alone.
  auto damaged = [&](auto change) {
    json j = good;
    change(j);
    return LoadState(j);
  };
  EXPECT_FALSE(LoadState(json()).has_value());
  EXPECT_FALSE(LoadState(json::array()).has_value());
  EXPECT_FALSE(damaged([](json& j) { j.erase("Goal"); }).has_value());
  // The changes from here on keep the fields present but give them values a match cannot hold:
  // thirty copies of one card, a card numbered 12, a turn for a third seat, an empty hand.
  EXPECT_FALSE(damaged([](json& j) { j["Deck"] = json(std::vector<int>(30, 1)); }).has_value());
  EXPECT_FALSE(damaged([](json& j) { j["Deck"][0] = 12; }).has_value());
  EXPECT_FALSE(damaged([](json& j) { j["Turn"] = 2; }).has_value());
  EXPECT_FALSE(damaged([](json& j) { j["Hands"][0]["Cards"] = json::array(); }).has_value());
  EXPECT_FALSE(damaged([](json& j) { j["Rng"][0] = "xyz"; }).has_value());
  EXPECT_FALSE(damaged([](json& j) { j["Log"] = json::array({json::array({0, 9, 0, 0})}); }).has_value());
  // The unchanged copy must load; without this check a loader that refuses everything would pass
  // the lines above.
  EXPECT_TRUE(damaged([](json&) {}).has_value());
}

}  // namespace
}  // namespace rules
