// Plays the whole tutorial match headless: the generator's steps pushed in the tutorial's order
// into a match manager, the phase operations called where the screen's animations would call
// them, and the manager's publications checked at the moments that matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/common/match_manager_base.hpp"
#include "platform/record/record.hpp"
#include "tutorial/generator/tutorial_data_generator.hpp"

namespace {

namespace Common = Orvane::Scripts::Match::Common;
using Gen = Orvane::Scripts::Match::Tutorial::TutorialDataGenerator;
using Orvane::Scripts::Match::Tutorial::TutorialMatch;
using json = nlohmann::json;

// A manager that answers the player's actions as the tutorial does: each action is a generator
// step pushed at once (a draw answered by the opponent's draw), and the scripted opponent stays
// with the game's end in one snapshot and the next game or the decided match in the next.
class HeadlessTutorialManager final : public Common::MatchManagerBase {
 public:
  explicit HeadlessTutorialManager(std::function<void()> onMatchEndPreProcess)
      : _onMatchEndPreProcess(std::move(onMatchEndPreProcess)) {
    _myId = std::string(Gen::UserId);
    _cachedMatch = Gen::GenerateTutorialData();
    Bind();
  }

  // The script's first step: the match appears on screen.
  void StartTutorial() { Push(); }

  // The script's answer to the player's stay.
  void OpponentStay() {
    Gen::OpponentStay(_cachedMatch);
    Push();
    Gen::SetGameIfNeeded(_cachedMatch);
    if (!_cachedMatch->Game->IsGameSet) {
      Push();
      return;
    }
    Gen::SetGame(_cachedMatch);
    Push();
    if (_cachedMatch->IsMatchSet()) Gen::SetMatch(_cachedMatch);
    else Gen::CreateNewGame(_cachedMatch);
    Push();
  }

  std::shared_ptr<const Orvane::Scripts::Match::Spells::MasterEntity> GetMasterEntity(std::string_view) override {
    return nullptr;
  }
  rx::Observable<Common::SimpleMessageResponse> Draw() override {
    Gen::PlayerDraw(_cachedMatch);
    Push();
    Gen::OpponentDraw(_cachedMatch);
    Push();
    return Success();
  }
  rx::Observable<Common::SimpleMessageResponse> Stay() override {
    Gen::PlayerStay(_cachedMatch);
    Push();
    return Success();
  }
  rx::Observable<Common::SimpleMessageResponse> Surrender() override {
    Gen::Surrender(_cachedMatch);
    Push();
    Gen::CreateNewGame(_cachedMatch);
    Push();
    return Success();
  }
  rx::Observable<Common::SimpleMessageResponse> CastSpell(const std::string& spellId,
                                                          const std::optional<std::string>&,
                                                          int32_t spellMana) override {
    Gen::CastSpell(_cachedMatch, spellId, std::nullopt, spellMana);
    Push();
    return Success();
  }
  rx::Observable<Common::SimpleMessageResponse> LevelUp() override {
    Gen::LevelUp(_cachedMatch);
    Push();
    return Success();
  }
  rx::Observable<Common::SimpleMessageResponse> ForceEndMatch() override { return Success(); }
  rx::Observable<Common::SimpleMessageResponse> Retire() override { return Success(); }
  void MatchEndPreProcess() override { _onMatchEndPreProcess(); }

 private:
  static rx::Observable<Common::SimpleMessageResponse> Success() {
    return rx::Return(Common::SimpleMessageResponse{"Success"});
  }
  // The tutorial pushes its one match object again after every change.
  void Push() { PushMatch(_cachedMatch); }

  TutorialMatch _cachedMatch;
  std::function<void()> _onMatchEndPreProcess;
};

struct Publication {
  std::string Stream;
  json Value;
};

// Records every publication of the manager, in order, as JSON.
class Recorder {
 public:
  void Add(std::string stream, json value = nullptr) { _all.push_back({std::move(stream), std::move(value)}); }

  void Listen(const Common::IMatchManager& m) {
    On("CanStartTurn", m.CanStartTurn());
    On("GamePhase", m.GamePhase());
    On("ActionLog", m.ActionLog());
    On("MatchConfig", m.MatchConfig());
    On("CanDraw", m.CanDraw());
    On("CanSurrender", m.CanSurrender());
    On("PlayerDamageEntity", m.PlayerDamageEntity());
    On("PlayersStatusEntity", m.PlayersStatusEntity());
    On("OpponentLastUserAction", m.OpponentLastUserAction());
    On("UserActionsEntityForPlayerEffect", m.UserActionsEntityForPlayerEffect());
    On("NumberCardsFieldEntity", m.NumberCardsFieldEntity());
    On("NumberCardShowDeckEntity", m.NumberCardShowDeckEntity());
    On("LastActionEffectEntity", m.LastActionEffectEntity());
    On("Character", m.Character());
    On("SpellsListEntity", m.SpellsListEntity());
    On("UserActionsEntityForSpellCutIn", m.UserActionsEntityForSpellCutIn());
    On("GameStartEntity", m.GameStartEntity());
    On("MatchStartEntity", m.MatchStartEntity());
    On("GameSetEntity", m.GameSetEntity());
    On("IsMyTurn", m.IsMyTurn());
    On("GameResultDialogEntity", m.GameResultDialogEntity());
    On("MatchResultEntity", m.MatchResultEntity());
  }

  // The publications since the previous call.
  std::vector<Publication> Take() {
    std::vector<Publication> out(_all.begin() + static_cast<std::ptrdiff_t>(_taken), _all.end());
    _taken = _all.size();
    return out;
  }

  ~Recorder() { _bag.Dispose(); }

 private:
  template <class T>
  void On(const char* name, const rx::Observable<T>& stream) {
    stream.Subscribe([this, name](const T& v) { Add(name, rec::Write(v)); }).AddTo(_bag);
  }

  std::vector<Publication> _all;
  size_t _taken = 0;
  rx::CompositeDisposable _bag;
};

std::vector<std::string> Streams(const std::vector<Publication>& pubs) {
  std::vector<std::string> out;
  for (const auto& p : pubs) out.push_back(p.Stream);
  return out;
}

// The streams of a step that a phase operation began. The manager handles a phase it is given
// before later subscribers hear of it, so that phase is left out of the order.
std::vector<std::string> StreamsAfterPhase(const std::vector<Publication>& pubs) {
  std::vector<std::string> out;
  for (const auto& p : pubs)
    if (p.Stream != "GamePhase") out.push_back(p.Stream);
  return out;
}

std::vector<json> Values(const std::vector<Publication>& pubs, const std::string& stream) {
  std::vector<json> out;
  for (const auto& p : pubs)
    if (p.Stream == stream) out.push_back(p.Value);
  return out;
}

// The only publication on stream; an empty object (and a failure) when there is not exactly one.
json One(const std::vector<Publication>& pubs, const std::string& stream) {
  std::vector<json> v = Values(pubs, stream);
  EXPECT_EQ(v.size(), 1u) << stream;
  return v.size() == 1 ? v[0] : json::object();
}

// The local player's card numbers in the hand records of a step, one list per progress step.
std::vector<std::vector<int>> MyHands(const std::vector<Publication>& pubs) {
  std::vector<std::vector<int>> out;
  for (const json& hand : Values(pubs, "NumberCardsFieldEntity")) {
    if (!hand["IsMine"].get<bool>()) continue;
    std::vector<int> numbers;
    for (const json& card : hand["NumberCards"]) numbers.push_back(card["Number"].get<int>());
    out.push_back(numbers);
  }
  return out;
}

bool Has(const std::vector<Publication>& pubs, const std::string& stream) {
  return std::any_of(pubs.begin(), pubs.end(), [&](const Publication& p) { return p.Stream == stream; });
}

// The whole tutorial, with the screen's part played by the test.
class TutorialMatchPlay : public ::testing::Test {
 protected:
  TutorialMatchPlay() : manager([this] { recorder.Add("MatchEndPreProcess"); }) { recorder.Listen(manager); }

  // The turn banners of one draw (the player's, then the opponent's answer) have been shown.
  std::vector<Publication> ShowBothTurnBanners() {
    manager.StartTurn();
    manager.StartTurn();
    return recorder.Take();
  }

  // The damage animation has ended and the script starts the next game; the game-start dialog
  // has ended too. Returns the game start's publications.
  std::vector<Publication> StartNextGame() {
    manager.ResetGame();
    manager.StartGame();
    return recorder.Take();
  }

  // Checks the records of a game's end: order, result, damage and the match flag.
  void ExpectGameEnd(const std::vector<Publication>& pubs, bool opponentActedLast, const std::string& result,
                     int gameCount, std::optional<std::string> surrenderer, int myHealth, int opponentHealth,
                     int myBet, int gainMana, bool matchSet) {
    std::vector<std::string> expected;
    if (opponentActedLast) expected.push_back("OpponentLastUserAction");
    expected.insert(expected.end(), {"GameSetEntity", "GamePhase", "GameResultDialogEntity", "GamePhase",
                                     "PlayerDamageEntity"});
    if (matchSet) expected.push_back("MatchEndPreProcess");
    EXPECT_EQ(Streams(pubs), expected);

    const json set = One(pubs, "GameSetEntity");
    EXPECT_EQ(set["GameCount"], gameCount);
    EXPECT_EQ(set["IsDeckOut"], false);
    EXPECT_EQ(set["SurrenderUserId"], surrenderer ? json(*surrenderer) : json(nullptr));
    EXPECT_EQ(Values(pubs, "GamePhase"), (std::vector<json>{"Result", "Damage"}));

    const json dialog = One(pubs, "GameResultDialogEntity");
    EXPECT_EQ(dialog["Result"], result);
    EXPECT_EQ(dialog["GainMana"], gainMana);

    const json damage = One(pubs, "PlayerDamageEntity");
    EXPECT_EQ(damage["GameResult"], result);
    EXPECT_EQ(damage["PlayerMatchStatus"]["CurrentHealth"], myHealth);
    EXPECT_EQ(damage["OpponentMatchStatus"]["CurrentHealth"], opponentHealth);
    EXPECT_EQ(damage["PlayerHealthBet"], myBet);
    EXPECT_EQ(damage["OpponentHealthBet"], 20);
    EXPECT_EQ(damage["PlayerMaxHealth"], 60);
    EXPECT_EQ(damage["IsMatchSet"], matchSet);
  }

  // Checks a game start's records.
  static void ExpectGameStart(const std::vector<Publication>& pubs, int gameCount, int myMana, int myHealth,
                              int opponentHealth) {
    EXPECT_EQ(StreamsAfterPhase(pubs), (std::vector<std::string>{"GameStartEntity", "PlayersStatusEntity"}));
    EXPECT_EQ(Values(pubs, "GamePhase"), (std::vector<json>{"Reset", "Start"}));
    const json start = One(pubs, "GameStartEntity");
    EXPECT_EQ(start["GameCount"], gameCount);
    EXPECT_EQ(start["GainMana"], 10);
    EXPECT_EQ(start["BonusManaText"], "Draw Bonus");
    EXPECT_EQ(start["HealthBet"], 20);
    const json status = One(pubs, "PlayersStatusEntity");
    EXPECT_EQ(status["PlayerMatchStatus"]["Mana"], myMana);
    EXPECT_EQ(status["PlayerMatchStatus"]["CurrentHealth"], myHealth);
    EXPECT_EQ(status["OpponentMatchStatus"]["CurrentHealth"], opponentHealth);
  }

  // The game-start dialog has ended and the first turn banner has been shown.
  std::vector<Publication> PlayFirstTurn() {
    manager.ProgressGame();
    std::vector<Publication> progress = recorder.Take();
    EXPECT_EQ(Values(progress, "IsMyTurn"), std::vector<json>{true});
    EXPECT_FALSE(Has(progress, "CanDraw"));  // held until the turn banner has been shown
    manager.StartTurn();
    std::vector<Publication> turn = recorder.Take();
    EXPECT_EQ(Streams(turn), (std::vector<std::string>{"CanStartTurn", "CanDraw", "CanSurrender"}));
    EXPECT_EQ(Values(turn, "CanDraw"), std::vector<json>{true});
    return progress;
  }

  Recorder recorder;
  HeadlessTutorialManager manager;
};

TEST_F(TutorialMatchPlay, ThePlayerWinsTheThreeGameTutorialAfterTheOpponentsHealthIsGone) {
  // ---- The match appears; the match-start dialog ends; the card area is reset ----
  manager.StartTutorial();
  {
    auto pubs = recorder.Take();
    EXPECT_EQ(Streams(pubs), (std::vector<std::string>{"Character", "MatchStartEntity", "MatchConfig"}));
    EXPECT_EQ(One(pubs, "Character"), "honest");
    EXPECT_EQ(One(pubs, "MatchStartEntity").size(), 2u);
    EXPECT_EQ(One(pubs, "MatchConfig")["HealthBet"], 20);
  }
  {
    SCOPED_TRACE("game 1 starts");
    ExpectGameStart(StartNextGame(), 1, 10, 60, 40);
  }

  // ---- Game 1: draw twice to exactly 21, stay, the opponent stays ----
  {
    auto progress = PlayFirstTurn();
    EXPECT_EQ(MyHands(progress), (std::vector<std::vector<int>>{{10}}));
    EXPECT_EQ(One(progress, "NumberCardShowDeckEntity")["Deck"], json({4, 5, 7, 2, 1, 6, 9, 11, 3}));
    EXPECT_EQ(One(progress, "ActionLog"), nullptr);
  }
  {
    SCOPED_TRACE("game 1, first draw");
    bool success = false;
    manager.Draw().Subscribe([&](const Common::SimpleMessageResponse& r) { success = r.message == "Success"; });
    EXPECT_TRUE(success);
    auto pubs = recorder.Take();
    EXPECT_EQ(MyHands(pubs), (std::vector<std::vector<int>>{{10, 4}, {10, 4}}));
    EXPECT_EQ(Values(pubs, "IsMyTurn"), (std::vector<json>{false, true}));
    EXPECT_FALSE(Has(pubs, "CanDraw"));  // both steps changed the turn
    const auto effects = Values(pubs, "LastActionEffectEntity");
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0]["Effect"], "4");
    EXPECT_EQ(effects[1]["Effect"], "5");
    EXPECT_EQ(One(pubs, "OpponentLastUserAction")["Name"], "Draw");
    EXPECT_EQ(Values(pubs, "ActionLog").back().size(), 2u);
    EXPECT_EQ(Values(ShowBothTurnBanners(), "CanDraw"), (std::vector<json>{true, true}));
  }
  {
    SCOPED_TRACE("game 1, second draw reaches the goal");
    manager.Draw();
    auto pubs = recorder.Take();
    EXPECT_EQ(MyHands(pubs).back(), (std::vector<int>{10, 4, 7}));
    EXPECT_EQ(Values(pubs, "PlayersStatusEntity").front()["PlayerGameStatus"]["CanDraw"], false);
    EXPECT_EQ(Values(ShowBothTurnBanners(), "CanDraw"), (std::vector<json>{false, false}));
  }
  {
    SCOPED_TRACE("game 1, the player stays");
    manager.Stay();
    auto pubs = recorder.Take();
    EXPECT_EQ(Values(pubs, "IsMyTurn"), std::vector<json>{false});
    EXPECT_EQ(One(pubs, "PlayersStatusEntity")["PlayerMatchStatus"]["BonusManaText"], "Stay Bonus");
    manager.StartTurn();
    recorder.Take();
  }
  {
    SCOPED_TRACE("game 1, the opponent stays and the game ends");
    manager.OpponentStay();
    auto pubs = recorder.Take();
    // The stay itself is one progress step (the turn stays with the opponent, so the buttons are
    // released at once); the game's end follows in the next snapshot; the next game waits.
    const auto firstEnd = std::find_if(pubs.begin(), pubs.end(),
                                       [](const Publication& p) { return p.Stream == "GameSetEntity"; });
    ASSERT_NE(firstEnd, pubs.end());
    const auto endStart = firstEnd - 1;  // the opponent's last action comes first
    std::vector<Publication> stay(pubs.begin(), endStart);
    std::vector<Publication> end(endStart, pubs.end());
    EXPECT_EQ(Values(stay, "IsMyTurn"), std::vector<json>{false});
    EXPECT_TRUE(Has(stay, "CanDraw"));
    ExpectGameEnd(end, true, "Win", 1, std::nullopt, 60, 20, 20, 30, false);
    EXPECT_EQ(One(end, "GameResultDialogEntity")["BonusManaText"], "Goal Bonus");
    EXPECT_EQ(One(end, "PlayerDamageEntity")["PlayerMatchStatus"]["Mana"], 80);
  }

  // ---- Game 2: eliminate the 9, draw, surrender ----
  {
    SCOPED_TRACE("game 2 starts");
    ExpectGameStart(StartNextGame(), 2, 90, 60, 20);
    auto progress = PlayFirstTurn();
    EXPECT_EQ(MyHands(progress), (std::vector<std::vector<int>>{{7}}));
    EXPECT_EQ(One(progress, "NumberCardShowDeckEntity")["Deck"], json({9, 11, 1, 2, 3, 4, 5, 6, 8}));
  }
  {
    SCOPED_TRACE("game 2, EliminateHigh");
    manager.CastSpell("EliminateHigh", std::nullopt, 20);
    auto pubs = recorder.Take();
    const json effect = One(pubs, "LastActionEffectEntity");
    EXPECT_EQ(effect["Name"], "Spell");
    EXPECT_EQ(effect["SpellId"], "EliminateHigh");
    EXPECT_EQ(effect["Effect"], "9");
    EXPECT_EQ(One(pubs, "UserActionsEntityForSpellCutIn")["UserId"], "you");
    EXPECT_EQ(One(pubs, "NumberCardShowDeckEntity")["Deck"], json({11, 1, 2, 3, 4, 5, 6, 8}));
    const json spells = One(pubs, "SpellsListEntity");
    EXPECT_EQ(spells["MatchStatusEntity"]["Mana"], 70);
    EXPECT_EQ(spells["UsedSpells"].size(), 1u);
    // The turn stays with the player: the buttons come back without a turn banner.
    EXPECT_EQ(Values(pubs, "CanDraw"), std::vector<json>{true});
  }
  {
    SCOPED_TRACE("game 2, a draw");
    manager.Draw();
    auto pubs = recorder.Take();
    EXPECT_EQ(MyHands(pubs).back(), (std::vector<int>{7, 11}));
    ShowBothTurnBanners();
  }
  {
    SCOPED_TRACE("game 2, the player surrenders");
    manager.Surrender();
    auto pubs = recorder.Take();
    ExpectGameEnd(pubs, false, "Lose", 2, "you", 50, 20, 10, 0, false);
    EXPECT_EQ(One(pubs, "GameResultDialogEntity")["BonusManaText"], nullptr);
    EXPECT_EQ(One(pubs, "PlayerDamageEntity")["PlayerMatchStatus"]["LeftOfSurrender"], 1);
  }

  // ---- Game 3: level up, draw over the goal, Return the 11, draw to 21, stay ----
  {
    SCOPED_TRACE("game 3 starts");
    ExpectGameStart(StartNextGame(), 3, 90, 50, 20);
    PlayFirstTurn();
  }
  {
    SCOPED_TRACE("game 3, level-up");
    manager.LevelUp();
    auto pubs = recorder.Take();
    const json status = One(pubs, "SpellsListEntity")["MatchStatusEntity"];
    EXPECT_EQ(status["Level"], 2);
    EXPECT_EQ(status["Mana"], 60);
    EXPECT_EQ(status["LevelUpMana"], 50);
    EXPECT_FALSE(Has(pubs, "LastActionEffectEntity"));  // a level-up is not logged
  }
  {
    SCOPED_TRACE("game 3, two draws; the second goes over the goal");
    manager.Draw();
    ShowBothTurnBanners();
    manager.Draw();
    auto pubs = recorder.Take();
    EXPECT_EQ(MyHands(pubs).back(), (std::vector<int>{7, 5, 11}));
    EXPECT_EQ(Values(ShowBothTurnBanners(), "CanDraw"), (std::vector<json>{false, false}));
  }
  {
    SCOPED_TRACE("game 3, Return");
    manager.CastSpell("Return", std::string("unused"), 30);
    auto pubs = recorder.Take();
    const json effect = One(pubs, "LastActionEffectEntity");
    EXPECT_EQ(effect["SpellId"], "Return");
    EXPECT_EQ(effect["Effect"], "11");
    EXPECT_EQ(MyHands(pubs), (std::vector<std::vector<int>>{{7, 5}}));
    EXPECT_EQ(One(pubs, "NumberCardShowDeckEntity")["Deck"], json({9, 1, 2, 4, 10, 11}));
    EXPECT_EQ(Values(pubs, "CanDraw"), std::vector<json>{true});  // drawing is open again
    EXPECT_EQ(One(pubs, "SpellsListEntity")["MatchStatusEntity"]["Mana"], 60);
  }
  {
    SCOPED_TRACE("game 3, the draw to 21 and the stay");
    manager.Draw();
    auto pubs = recorder.Take();
    EXPECT_EQ(MyHands(pubs).back(), (std::vector<int>{7, 5, 9}));
    ShowBothTurnBanners();
    manager.Stay();
    manager.StartTurn();
    recorder.Take();
  }
  {
    SCOPED_TRACE("game 3, the opponent stays: the game and the match are decided");
    manager.OpponentStay();
    auto pubs = recorder.Take();
    const auto firstEnd = std::find_if(pubs.begin(), pubs.end(),
                                       [](const Publication& p) { return p.Stream == "GameSetEntity"; });
    ASSERT_NE(firstEnd, pubs.end());
    std::vector<Publication> end(firstEnd - 1, pubs.end());
    ExpectGameEnd(end, true, "Win", 3, std::nullopt, 50, 0, 20, 30, true);
    EXPECT_EQ(One(end, "PlayerDamageEntity")["PlayerMatchStatus"]["Mana"], 120);
    EXPECT_FALSE(Has(pubs, "MatchResultEntity"));  // shown only after the damage animation
  }
  {
    SCOPED_TRACE("the match result");
    manager.EndMatch();
    auto pubs = recorder.Take();
    EXPECT_EQ(StreamsAfterPhase(pubs), std::vector<std::string>{"MatchResultEntity"});
    EXPECT_EQ(Values(pubs, "GamePhase"), std::vector<json>{"EndMatch"});
    const json result = One(pubs, "MatchResultEntity");
    EXPECT_EQ(result["Result"], "Win");
    EXPECT_EQ(result["User"]["Id"], "you");
    EXPECT_EQ(result["Reason"], nullptr);
  }
}

}  // namespace
