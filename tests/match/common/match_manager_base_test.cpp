// Tests of MatchManagerBase: the pairing of snapshots with phases and what each step publishes.
// A replay session prints every publication as a JSON line; each case compares those lines.
#include "match/common/match_manager_base.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/replay/replay_lib.hpp"

namespace {

using nlohmann::json;
using Orvane::Replay::ReplayManager;
using Orvane::Replay::ReplaySession;
namespace Common = Orvane::Scripts::Match::Common;
namespace Ent = Orvane::Scripts::Match::Entities;

// A running first game between "me" (to move) and "op", nothing played yet.
json BaseMatch() {
  // Entry 0 is "me" and entry 1 is "op" in all three lists, and the edits in the tests rely on
  // these positions. The sides differ on purpose-sensitive values, such as GainMana 3 against 2
  // and HealthBet 20 against 10, so mixed-up sides show in the output. Each call parses a new
  // object, so edits never carry over.
  return json::parse(R"({
    "Id": "m1", "GameCount": 1,
    "Users": [
      {"Id": "me", "Name": "Me", "CharacterId": "c-me", "Rating": 1500, "IsJoined": true},
      {"Id": "op", "Name": "Op", "CharacterId": "c-op", "Rating": 1400, "IsJoined": true}],
    "Statuses": [
      {"UserId": "me", "Level": 1, "CurrentHealth": 40, "Mana": 3, "GainMana": 3, "BonusManaText": "Start Bonus",
       "LeftOfSurrender": 2},
      {"UserId": "op", "Level": 1, "CurrentHealth": 40, "Mana": 3, "GainMana": 2, "BonusManaText": "Draw Bonus",
       "LeftOfSurrender": 2}],
    "Config": {"MaxHealth": 40, "HealthBet": 20, "NumberOfSurrender": 2},
    "Game": {
      "Goal": 21, "TurnUserId": "me", "Deck": [1, 2, 3],
      "Statuses": [
        {"UserId": "me", "NumberCards": [{"Number": 5}], "HealthBet": 20, "CanDraw": true},
        {"UserId": "op", "NumberCards": [{"Number": 8}], "HealthBet": 10, "CanDraw": true}]}
  })");
}

// A JSON-pointer edit of the base match.
struct Edit {
  // A path from the root of the match, with list positions as numbers: "/Statuses/0/GainMana" is
  // my mana gain.
  std::string pointer;
  // Replaces the whole value at the pointer. A null is stored as null and does not remove the key,
  // which is how a deck that is out is written.
  json value;
};

// One input line of the session.
std::string Snap(const std::vector<Edit>& edits = {}) {
  json match = BaseMatch();
  // Indexing with a pointer creates a key that is absent, so "/Game/IsGameSet" and "/Winner" can
  // be set although the base match has neither. Edits apply in order.
  for (const Edit& e : edits) match[json::json_pointer(e.pointer)] = e.value;
  // dump() without an indent gives a single line, as FeedLine takes one line at a time.
  return json{{"snapshot", match}}.dump();
}
// Call("StartGame") gives {"call":"StartGame"}, the other kind of input line beside a snapshot.
std::string Call(const std::string& op) { return json{{"call", op}}.dump(); }
const std::string kNullSnapshot = R"({"snapshot": null})";

// The game is running and its first progress step has been shown (my turn).
const std::vector<std::string> kInProgress = {Snap(), Call("ResetGame"), Call("StartGame"), Call("ProgressGame")};

// The newest run belongs to the opponent, which is what makes the manager publish
// OpponentLastUserAction ahead of the step's other records.
json OpponentDrewLog() { return json::parse(R"([{"UserId": "op", "Actions": [{"Name": "Draw", "Effect": "4"}]}])"); }

// Runs lines through a session and hands out the publications printed since the last Take().
class Session {
 public:
  // A failed ASSERT_TRUE returns from Feed only: the remaining lines are not fed, but the calling
  // test goes on. The message holds the refused line and what the session wrote to err.
  void Feed(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) ASSERT_TRUE(session.FeedLine(l)) << l << "\n" << err.str();
  }
  // Reads only the text after taken_ and then moves taken_ to the end, so a second call with
  // nothing fed in between returns an empty list. Tests use this to drop the output of their setup
  // by ignoring the result.
  std::vector<json> Take() {
    std::vector<json> lines;
    std::istringstream in(out.str().substr(taken_));
    taken_ = out.str().size();
    for (std::string l; std::getline(in, l);) lines.push_back(json::parse(l));
    return lines;
  }

  // out and err must stay declared before session: members are built in the order of declaration,
  // and session is given both streams in its constructor.
  std::ostringstream out;
  std::ostringstream err;
  ReplaySession session{"me", out, err};

 private:
  // The offset in out up to which lines were handed out. It only grows, because out is never
  // cleared.
  std::size_t taken_ = 0;
};

// expected is a subset of actual: objects need every key given, arrays the same length with each
// element a subset, scalars equality.
bool Contains(const json& actual, const json& expected) {
  // Arrays are compared in order and must have equal length, so an expected [] matches just an
  // empty array, whereas an expected {} matches any object.
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (!Contains(actual[i], expected[i])) return false;
    return true;
  }
  // Null is treated as a scalar here: "Reason":null demands that the key is present and null, and
  // a missing key fails in the loop below.
  if (!expected.is_object()) return actual == expected;
  if (!actual.is_object()) return false;
  for (const auto& [key, value] : expected.items())
    if (!actual.contains(key) || !Contains(actual[key], value)) return false;
  return true;
}

// Each expectation is "Stream" or "Stream <json>", the JSON a subset of the published value.
void ExpectPublications(const std::vector<json>& actual, const std::vector<std::string>& expected) {
  // Collected up front so that every failure message can list the streams that were really
  // published.
  std::string names;
  for (const json& line : actual) names += line["stream"].get<std::string>() + " ";
  // The count is asserted first, which makes an extra publication a failure and keeps actual[i]
  // within range in the loop.
  ASSERT_EQ(actual.size(), expected.size()) << "published: " << names;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& want = expected[i];
    // Only the first space separates the two parts, so the JSON may hold spaces and line breaks
    // itself. In GamePhase "Reset" it is at 9, giving the stream GamePhase and the value "Reset".
    // Without a space, substr takes the whole text and only the stream is compared.
    const std::size_t space = want.find(' ');
    const std::string stream = want.substr(0, space);
    EXPECT_EQ(actual[i]["stream"], stream) << "at " << i << "; published: " << names;
    if (space != std::string::npos) {
      const json value = json::parse(want.substr(space + 1));
      // A line without a value key is compared as null. EXPECT lets the loop go on, so one run
      // reports all the differing positions.
      EXPECT_TRUE(Contains(actual[i].value("value", json()), value))
          << "at " << i << ": " << actual[i].dump() << " does not hold " << value.dump();
    }
  }
}

// One row of the table below. The session starts empty, is brought to a state by setup, and only
// what act causes is compared.
struct Case {
  const char* name;
  // Input lines whose publications are thrown away; they must still be accepted by the session.
  std::vector<std::string> setup;
  // The input lines under test, fed in order after setup. Several of them share one expected list,
  // so the order across the lines is checked too.
  std::vector<std::string> act;
  std::vector<std::string> expected;  // publications made by the act lines, in order
};

// Takes the first list by value, so extending kInProgress yields a new list and leaves the shared
// constant unchanged.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The rows follow a match through its phases. In Progress, for example, the first step after
// ProgressGame publishes no CanDraw. A next snapshot with TurnUserId still "me" publishes CanDraw
// and CanSurrender at once, while one with "op" publishes CanStartTurn, and the two follow only on
// StartTurn. A null Deck means the deck is out and cuts the step short after PlayersStatusEntity;
// an empty list does not.
TEST(MatchManagerBase, PublishesEachStepAsTheTablesSay) {
  // In Progress this snapshot takes the manager through Result to Damage in one go, so rows that
  // add it to their setup begin their act lines in Damage, where new snapshots are held until
  // StartGame.
  const std::string gameSetWonByMe = Snap({{"/Game/IsGameSet", true}, {"/Game/Winner", "me"}});
  const Case cases[] = {
      {"the first snapshot publishes the character, the users and the configuration once",
       {},
       {Snap(), Snap()},
       {R"(Character "c-me")", R"(MatchStartEntity [{"Id":"me"},{"Id":"op"}])", R"(MatchConfig {"MaxHealth":40})"}},
      {"null snapshots and snapshots without a game are ignored by the handling",
       {},
       {kNullSnapshot, Call("ResetGame"), Call("StartGame"), Snap({{"/Game", nullptr}})},
       {R"(GamePhase "Reset")", R"(GamePhase "Start")", "Character", "MatchStartEntity", "MatchConfig"}},
      {"a game start step publishes the start record and the players status",
       {Snap(), Call("ResetGame")},
       {Call("StartGame")},
       {R"(GameStartEntity {"GameCount":1,"GainMana":3,"HealthBet":20,"BonusManaText":"Start Bonus"})",
        R"(PlayersStatusEntity {"PlayerMatchStatus":{"UserId":"me"},"PlayerGameStatus":{"UserId":"me"},
            "OpponentMatchStatus":{"UserId":"op"},"OpponentGameStatus":{"UserId":"op","HealthBet":10},
            "PlayerMaxHealth":40,"OpponentMaxHealth":40,"MaxNumberOfSurrender":2})",
        R"(GamePhase "Start")"}},
      {"the first progress step of a game holds the action buttons",
       {Snap(), Call("ResetGame"), Call("StartGame")},
       {Call("ProgressGame")},
       {R"(NumberCardsFieldEntity {"IsMine":true,"Goal":21,"NumberCards":[{"Number":5,"IsFace":false}],"GainMana":3,
            "BonusManaText":"Start Bonus"})",
        R"(NumberCardsFieldEntity {"IsMine":false,"NumberCards":[{"Number":8}],"GainMana":2,"BonusManaText":"Draw Bonus"})",
        "PlayersStatusEntity",
        R"(NumberCardShowDeckEntity {"Goal":21,"Deck":[1,2,3],"PlayerNumberCards":[{"Number":5}],
            "OpponentNumberCards":[{"Number":8}]})",
        "IsMyTurn true", R"(SpellsListEntity {"IsMyTurn":true,"MatchStatusEntity":{"UserId":"me"},"UsedSpells":null})",
        "ActionLog null", R"(GamePhase "Progress")"}},
      {"a progress step with the deck out publishes the hands and the players status only",
       kInProgress,
       {Snap({{"/Game/Deck", nullptr}})},
       {R"(NumberCardsFieldEntity {"IsMine":true})", R"(NumberCardsFieldEntity {"IsMine":false})",
        "PlayersStatusEntity"}},
      {"an empty deck is not an exhausted deck",
       kInProgress,
       {Snap({{"/Game/Deck", json::array()}})},
       {"NumberCardsFieldEntity", "NumberCardsFieldEntity", "PlayersStatusEntity",
        R"(NumberCardShowDeckEntity {"Deck":[]})", "IsMyTurn true", "CanDraw true", "CanSurrender true",
        "SpellsListEntity", "ActionLog"}},
      {"a second step with the same player's turn releases the buttons at once, the own last run first",
       kInProgress,
       {Snap({{"/Game/ActionLog", json::parse(R"([{"UserId":"op","Actions":[{"Name":"Draw","Effect":"4"}]},
                {"UserId":"me","Actions":[{"Name":"Spell","SpellId":"Up","Effect":"0"},{"Name":"Draw","Effect":"2"}]}])")},
              {"/Game/Statuses/0/CanDraw", false},
              {"/Game/Statuses/0/UsedSpells", json::parse(R"([{"Id":"Up","Mana":2}])")}})},
       {R"(UserActionsEntityForSpellCutIn {"UserId":"me","Actions":[{"Name":"Spell"},{"Name":"Draw"}]})",
        R"(UserActionsEntityForPlayerEffect {"UserId":"me"})", R"(LastActionEffectEntity {"Name":"Draw","Effect":"2"})",
        "NumberCardsFieldEntity", "NumberCardsFieldEntity", "PlayersStatusEntity", "NumberCardShowDeckEntity",
        "IsMyTurn true", "CanDraw false", "CanSurrender true",
        R"(SpellsListEntity {"UsedSpells":[{"Id":"Up","Mana":2,"Argument":null}]})",
        R"(ActionLog [{"UserId":"op"},{"UserId":"me"}])"}},
      {"a turn change holds the buttons until StartTurn",
       kInProgress,
       {Snap({{"/Game/TurnUserId", "op"}}), Call("StartTurn")},
       {"NumberCardsFieldEntity", "NumberCardsFieldEntity", "PlayersStatusEntity", "NumberCardShowDeckEntity",
        "IsMyTurn false", R"(SpellsListEntity {"IsMyTurn":false})", "ActionLog", "CanStartTurn true", "CanDraw true",
        "CanSurrender true"}},
      {"a drawn game gives Draw in the game result and the damage",
       kInProgress,
       {Snap({{"/Game/IsGameSet", true}})},
       {R"(GameSetEntity {"IsDeckOut":false,"SurrenderUserId":null,"GameCount":1})", R"(GamePhase "Result")",
        R"(GameResultDialogEntity {"Result":"Draw","GainMana":3,"BonusManaText":"Start Bonus"})",
        R"(GamePhase "Damage")",
        R"(PlayerDamageEntity {"GameResult":"Draw","PlayerHealthBet":20,"OpponentHealthBet":10,"PlayerMaxHealth":40,
            "OpponentMaxHealth":40,"IsMatchSet":false,"PlayerMatchStatus":{"UserId":"me"},
            "OpponentMatchStatus":{"UserId":"op"}})"}},
      {"a surrenderer ends the game even without IsGameSet",
       kInProgress,
       {Snap({{"/Game/Surrenderer", "me"}, {"/Game/Winner", "op"}})},
       {R"(GameSetEntity {"SurrenderUserId":"me"})", R"(GamePhase "Result")", R"(GameResultDialogEntity {"Result":"Lose"})",
        R"(GamePhase "Damage")", R"(PlayerDamageEntity {"GameResult":"Lose"})"}},
      {"a game that ends with the deck out says so",
       kInProgress,
       {Snap({{"/Game/IsGameSet", true}, {"/Game/Winner", "me"}, {"/Game/Deck", nullptr}})},
       {R"(GameSetEntity {"IsDeckOut":true})", R"(GamePhase "Result")", R"(GameResultDialogEntity {"Result":"Win"})",
        R"(GamePhase "Damage")", R"(PlayerDamageEntity {"GameResult":"Win"})"}},
      {"the opponent's last action comes before the end-of-game records",
       kInProgress,
       {Snap({{"/Game/IsGameSet", true}, {"/Game/Winner", "me"}, {"/Game/ActionLog", OpponentDrewLog()}})},
       {R"(OpponentLastUserAction {"Name":"Draw","Effect":"4"})", "GameSetEntity", R"(GamePhase "Result")",
        "GameResultDialogEntity", R"(GamePhase "Damage")", "PlayerDamageEntity"}},
      {"the opponent's last action comes at a game start step too",
       {Snap({{"/Game/ActionLog", OpponentDrewLog()}}), Call("ResetGame")},
       {Call("StartGame")},
       {R"(OpponentLastUserAction {"Name":"Draw"})", "GameStartEntity", "PlayersStatusEntity", R"(GamePhase "Start")"}},
      {"a decided match calls MatchEndPreProcess after the damage; EndMatch shows the match winner",
       kInProgress,
       {Snap({{"/Game/IsGameSet", true}, {"/Game/Winner", "me"}, {"/Statuses/1/CurrentHealth", 0}, {"/Winner", "me"}}),
        Call("EndMatch")},
       {"GameSetEntity", R"(GamePhase "Result")", "GameResultDialogEntity", R"(GamePhase "Damage")",
        R"(PlayerDamageEntity {"IsMatchSet":true,"OpponentMatchStatus":{"CurrentHealth":0}})", "MatchEndPreProcess",
        R"(MatchResultEntity {"Result":"Win","User":{"Id":"me","CharacterId":"c-me"},"Reason":null})",
        R"(GamePhase "EndMatch")"}},
      {"a match without a winner ends drawn",
       Then(kInProgress, {Snap({{"/Game/IsGameSet", true}, {"/Statuses/0/CurrentHealth", 0},
                                {"/Statuses/1/CurrentHealth", -3}})}),
       {Call("EndMatch")},
       {R"(MatchResultEntity {"Result":"Draw"})", R"(GamePhase "EndMatch")"}},
      {"a retired snapshot ends the match in Start, and again for each later retired snapshot",
       {Snap(), Call("ResetGame"), Call("StartGame")},
       {Snap({{"/RetiredUserId", "op"}, {"/RetireReason", "left the match"}}), Snap({{"/RetiredUserId", "op"}})},
       {R"(MatchResultEntity {"Result":"Win","User":{"Id":"me"},"Reason":"left the match"})",
        R"(MatchResultEntity {"Result":"Win","Reason":null})"}},
      {"the player's own retirement is a loss and never calls MatchEndPreProcess",
       kInProgress,
       {Snap({{"/RetiredUserId", "me"}, {"/Game/IsGameSet", true}, {"/Statuses/0/CurrentHealth", 0}})},
       {R"(MatchResultEntity {"Result":"Lose"})"}},
      {"snapshots during Damage wait for StartGame, and only the newest is shown",
       Then(kInProgress, {gameSetWonByMe}),
       {Snap({{"/GameCount", 2}, {"/Statuses/0/GainMana", 1}}), Snap({{"/GameCount", 2}, {"/Statuses/0/GainMana", 7}}),
        Call("ResetGame"), Call("StartGame")},
       {R"(GamePhase "Reset")", R"(GameStartEntity {"GameCount":2,"GainMana":7})", "PlayersStatusEntity",
        R"(GamePhase "Start")"}},
      {"a finished game is not shown again when StartGame comes before the next game is dealt",
       Then(kInProgress, {Snap({{"/Game/IsGameSet", true}, {"/Game/Winner", "me"}, {"/Game/ActionLog", OpponentDrewLog()}})}),
       {Call("ResetGame"), Call("StartGame"), Snap({{"/Game/IsGameSet", true}, {"/Game/Winner", "me"}}),
        Snap({{"/GameCount", 2}})},
       {R"(GamePhase "Reset")", R"(GamePhase "Start")", R"(GameStartEntity {"GameCount":2})", "PlayersStatusEntity"}},
      {"a game that ends while its start is shown is shown once",
       {Snap(), Call("ResetGame"), Call("StartGame")},
       {Snap({{"/Game/Surrenderer", "op"}, {"/Game/Winner", "me"}}), Call("ResetGame"), Call("StartGame")},
       {"GameSetEntity", R"(GamePhase "Result")", R"(GameResultDialogEntity {"Result":"Win"})", R"(GamePhase "Damage")",
        "PlayerDamageEntity", R"(GamePhase "Reset")", R"(GamePhase "Start")"}},
      {"a new game's first progress step holds the buttons again, whoever moved last",
       Then(kInProgress, {gameSetWonByMe, Snap({{"/GameCount", 2}}), Call("ResetGame"), Call("StartGame")}),
       {Call("ProgressGame")},
       {"NumberCardsFieldEntity", "NumberCardsFieldEntity", "PlayersStatusEntity", "NumberCardShowDeckEntity",
        "IsMyTurn true", "SpellsListEntity", "ActionLog", R"(GamePhase "Progress")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each row, because the manager remembers the phase, the last snapshot and
    // what it has already published once.
    Session s;
    s.Feed(c.setup);
    // Moves past the setup's output; without this call the count check would see those lines as
    // well.
    s.Take();
    s.Feed(c.act);
    ExpectPublications(s.Take(), c.expected);
  }
}

// A negative number counts as surrenders left: -1 gives true just like 1, so the rule is "not
// zero" and not "greater than zero".
TEST(MatchManagerBase, CanSurrenderIsFalseOnlyForZeroSurrendersLeft) {
  const struct {
    int left;
    bool canSurrender;
  } cases[] = {{0, false}, {1, true}, {-1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    Session s;
    // After the first progress step, a further snapshot with the same player's turn publishes
    // CanSurrender without a StartTurn, so one more snapshot is enough below.
    s.Feed(kInProgress);
    s.Take();
    s.Feed({Snap({{"/Statuses/0/LeftOfSurrender", c.left}})});
    // Comparing the whole list checks the value and also that the stream was published exactly
    // once.
    std::vector<json> surrender;
    for (const json& line : s.Take())
      if (line["stream"] == "CanSurrender") surrender.push_back(line["value"]);
    EXPECT_EQ(surrender, std::vector<json>{c.canSurrender});
  }
}

TEST(MatchManagerBase, SkipsSnapshotsWithoutThePlayersEntriesAndGoesOn) {
  // Each row breaks one lookup: my user, my match status, the opponent's match status, my game
  // status, and the opponent's game status. The id "zed" matches neither side, and the one-entry
  // lists leave the opponent out.
  const std::vector<Edit> broken[] = {
      {{"/Users/0/Id", "zed"}},
      {{"/Statuses/0/UserId", "zed"}},
      {{"/Statuses", json::parse(R"([{"UserId":"me","LeftOfSurrender":1}])")}},
      {{"/Game/Statuses/0/UserId", "zed"}},
      {{"/Game/Statuses", json::parse(R"([{"UserId":"me","NumberCards":[{"Number":5}]}])")}},
  };
  for (const auto& edits : broken) {
    SCOPED_TRACE(Snap(edits));
    Session s;
    s.Feed(kInProgress);
    s.Take();
    s.Feed({Snap(edits), Snap(), Call("StartTurn")});
    // Nothing for the broken snapshot; the next one is handled as usual.
    const std::vector<json> lines = s.Take();
    // Asserted before front() and back(), which are undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["stream"], "NumberCardsFieldEntity");
    // A step with an unchanged turn ends in ActionLog and one with a changed turn in CanStartTurn.
    // A last line of CanSurrender therefore comes from StartTurn, which shows that calls still
    // work after the broken snapshot.
    EXPECT_EQ(lines.back()["stream"], "CanSurrender");
  }
}

TEST(MatchManagerBase, WaitsForTheFirstSnapshotWithThePlayersUserEntry) {
  Session s;
  // The first snapshot has no user "me" and publishes nothing. The second supplies the character
  // "c-late", and the third, which says "c-me", must not publish the character again.
  s.Feed({Snap({{"/Users/0/Id", "zed"}}), Snap({{"/Users/0/CharacterId", "c-late"}}), Snap()});
  ExpectPublications(s.Take(), {R"(Character "c-late")", "MatchStartEntity", "MatchConfig"});
}

TEST(MatchManagerBase, FinishesAGamesEndFromItsOwnSnapshotWhenTheNextArrivesMeanwhile) {
  Session s;
  s.Feed(kInProgress);
  // A subscriber that pushes the next game as soon as the result is shown (a fast backend).
  const std::string nextGame = Snap({{"/GameCount", 2}, {"/Game/Statuses/1/HealthBet", 99}});
  // The callback feeds a line while the manager is still inside the handling of the previous
  // snapshot. This nested call is the point of the test.
  rx::Subscription sub = s.session.Manager().GamePhase().Subscribe([&](const Common::GamePhase& phase) {
    if (phase == Common::GamePhase::Result) s.session.FeedLine(nextGame);
  });
  // Taken after subscribing, so that only the end of the game is left to compare.
  s.Take();
  s.Feed({Snap({{"/Game/IsGameSet", true}, {"/Game/Winner", "op"}})});
  // The damage record after the nested snapshot must still show the bet of 10 and not 99: the end
  // of a game is finished with the snapshot that started it.
  ExpectPublications(s.Take(), {"GameSetEntity {\"GameCount\":1}", R"(GamePhase "Result")",
                                R"(GameResultDialogEntity {"Result":"Lose"})", R"(GamePhase "Damage")",
                                R"(PlayerDamageEntity {"GameResult":"Lose","OpponentHealthBet":10})"});
  sub.Dispose();
  // The snapshot that arrived during Result was kept, and StartGame now shows it with game count 2
  // and the bet of 99.
  s.Feed({Call("ResetGame"), Call("StartGame")});
  ExpectPublications(s.Take(), {R"(GamePhase "Reset")", R"(GameStartEntity {"GameCount":2})",
                                R"(PlayersStatusEntity {"OpponentGameStatus":{"HealthBet":99}})", R"(GamePhase "Start")"});
}

TEST(MatchManagerBase, ReportsASubscribersErrorAsTheScreensFault) {
  ReplayManager manager("me", {});
  manager.SetScreenName("MatchScene");
  // Without a session the phase is set directly; in Progress a pushed snapshot reaches the
  // IsMyTurn stream that the failing subscriber listens to.
  manager.ProgressGame();
  rx::Subscription sub = manager.IsMyTurn().Subscribe([](const bool&) { throw std::runtime_error("panel failed"); });
  auto snapshot = Ent::ReadMatch(BaseMatch());
  std::vector<std::string> reports;
  // The handler captures the local list by reference and is held by the main loop, so it has to be
  // replaced before this test returns.
  rx::MainLoop::Current().SetErrorHandler([&](const std::string& what, std::exception_ptr) { reports.push_back(what); });
  EXPECT_NO_THROW(manager.Push(snapshot));
  rx::MainLoop::Current().SetErrorHandler({});
  // One failing reaction gives one report, and Push itself returns normally to whoever delivered
  // the snapshot.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("MatchScene: a reaction to the match snapshot"), std::string::npos) << reports[0];
  // The failing subscriber is removed first, since it would throw again on the next push.
  sub.Dispose();
  // The manager keeps working for the next snapshot.
  bool turn = false;
  rx::Subscription again = manager.IsMyTurn().Subscribe([&](const bool& v) { turn = v; });
  // The same snapshot is pushed once more. Its TurnUserId is "me", so a manager that still works
  // sets turn to true.
  manager.Push(snapshot);
  EXPECT_TRUE(turn);
}

TEST(MatchManagerBase, GivesTheResultForAWinnerIdFromTheLocalSide) {
  // No snapshot is pushed: the result follows from the local id "me" and the given winner alone.
  // No winner is a draw, and an id other than the local one is a loss.
  ReplayManager manager("me", {});
  EXPECT_EQ(manager.GetResult(std::nullopt), Common::Result::Draw);
  EXPECT_EQ(manager.GetResult("me"), Common::Result::Win);
  EXPECT_EQ(manager.GetResult("op"), Common::Result::Lose);
  EXPECT_EQ(manager.GetResult("Me"), Common::Result::Lose);  // ids compare exactly
}

}  // namespace
