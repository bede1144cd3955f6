// Tests of orvane-replay's tutorial line forms, driven in-process, and of the sample tutorial.
#include "app/replay/tutorial_forms.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Orvane::Replay::AddTutorialForms;
using Orvane::Replay::ReplaySession;
using json = nlohmann::json;

// Feeds tutorial lines to a replay session in memory and checks the JSON lines it prints. Replay
// builds a fresh session for each run, adds the tutorial forms to it, and returns the exit status,
// the parsed output and the error text together. ValuesOf then picks one stream out of that
// output, in the order printed. The tests cover a full sample match, the generator's own state,
// the separation between that state and what was pushed, and the errors for malformed lines.
struct ReplayRun {
  int status = 0;
  std::vector<json> out;
  std::string err;
};

ReplayRun Replay(std::istream& in) {
  std::ostringstream out;
  std::ostringstream err;
  ReplayRun run;
  {
    // The session lives only in this block, so it is destroyed before its two streams are read.
    ReplaySession session("you", out, err);
    AddTutorialForms(session);
    run.status = session.Run(in);
  }
  std::istringstream lines(out.str());
  // Every output line must be valid JSON; anything else makes parse throw and fails the test.
  for (std::string line; std::getline(lines, line);) run.out.push_back(json::parse(line));
  run.err = err.str();
  return run;
}

ReplayRun Replay(const std::string& text) {
  std::istringstream in(text);
  return Replay(in);
}

// Keeps the printed order, and gives null for a line without a "value". Every line needs a
// "stream" key, because operator[] on a const json can't add a missing one.
std::vector<json> ValuesOf(const ReplayRun& run, const std::string& stream) {
  std::vector<json> out;
  for (const json& line : run.out)
    if (line["stream"] == stream) out.push_back(line.value("value", json()));
  return out;
}

TEST(TutorialForms, TheSampleTutorialIsWonByThePlayer) {
  // Built from the source directory set at compile time, so the test does not depend on the
  // working directory.
  std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/docs/sample-tutorial.jsonl");
  ASSERT_TRUE(in) << "docs/sample-tutorial.jsonl";
  const ReplayRun run = Replay(in);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  std::vector<json> results;
  for (const json& v : ValuesOf(run, "GameResultDialogEntity")) results.push_back(v["Result"]);
  // Two wins out of three games, which agrees with the winner and the game count printed below.
  EXPECT_EQ(results, (std::vector<json>{"Win", "Lose", "Win"}));
  std::vector<json> starts;
  for (const json& v : ValuesOf(run, "GameStartEntity")) starts.push_back(v["GameCount"]);
  EXPECT_EQ(starts, (std::vector<json>{1, 2, 3}));
  EXPECT_EQ(ValuesOf(run, "MatchEndPreProcess").size(), 1u);

  const std::vector<json> printed = ValuesOf(run, "TutorialMatch");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0]["Winner"], "you");
  EXPECT_EQ(printed[0]["GameCount"], 3);

  const std::vector<json> matchResults = ValuesOf(run, "MatchResultEntity");
  ASSERT_EQ(matchResults.size(), 1u);
  EXPECT_EQ(matchResults[0]["Result"], "Win");
  EXPECT_EQ(ValuesOf(run, "GamePhase").back(), "EndMatch");
}

TEST(TutorialForms, APrintBuildsTheMatchAndGenerateTutorialDataStartsAgain) {
  // The first print comes before any operation and so has to build the match itself. The draw and
  // the spell then change it, and GenerateTutorialData throws those changes away.
  const ReplayRun run = Replay(
      "{\"print\": \"tutorial\"}\n"
      "{\"tutorial\": \"PlayerDraw\", \"args\": []}\n"
      "{\"tutorial\": \"CastSpell\", \"args\": [\"EliminateHigh\", \"unused\", 20]}\n"
      "{\"print\": \"tutorial\"}\n"
      "{\"tutorial\": \"GenerateTutorialData\"}\n"
      "{\"print\": \"tutorial\"}\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<json> printed = ValuesOf(run, "TutorialMatch");
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0]["Game"]["Deck"].size(), 9u);
  // Nine cards were in the deck at the first print; after the draw and the spell these seven are
  // left, in this order.
  EXPECT_EQ(printed[1]["Game"]["Deck"], json({5, 7, 2, 1, 6, 11, 3}));
  EXPECT_EQ(printed[1]["Statuses"][0]["Mana"], 0);
  // Equal to the first print in full, so neither the draw nor the spent mana survives the new
  // start.
  EXPECT_EQ(printed[2], printed[0]);
  EXPECT_EQ(run.out.size(), 3u);  // nothing was pushed, so the manager published nothing
}

TEST(TutorialForms, TheManagerKeepsWhatWasPushedNotLaterChanges) {
  // The draw comes after the push and is never pushed itself. If the manager shared the
  // generator's match, the later StartGame and ProgressGame would show it.
  const ReplayRun run = Replay(
      "{\"push\": \"tutorial\"}\n"
      "{\"call\": \"ResetGame\"}\n"
      "{\"tutorial\": \"PlayerDraw\"}\n"
      "{\"call\": \"StartGame\"}\n"
      "{\"call\": \"ProgressGame\"}\n");
  EXPECT_EQ(run.status, 0) << run.err;
  for (const json& hand : ValuesOf(run, "NumberCardsFieldEntity"))
    EXPECT_EQ(hand["NumberCards"].size(), 1u) << hand.dump();
  // The turn is published once, as the player's, so the draw has not passed it on either.
  EXPECT_EQ(ValuesOf(run, "IsMyTurn"), std::vector<json>{true});
}

TEST(TutorialForms, AWrongTutorialLineStopsTheReplayWithItsLineNumber) {
  struct Case {
    std::string line;
    // A fragment looked for anywhere in the error text, not the whole message.
    std::string message;
  };
  // Neighbouring cases separate the checks: 2.5 is a number but not an integer, while 3000000000
  // is an integer but above the 32-bit maximum of 2147483647.
  const Case cases[] = {
      {R"({"tutorial": "Dance"})", "unknown tutorial operation \"Dance\""},
      {R"({"tutorial": 3})", "takes an operation name"},
      {R"({"tutorial": "PlayerDraw", "args": [1]})", "PlayerDraw takes no arguments"},
      {R"({"tutorial": "GenerateTutorialData", "args": [null]})", "takes no arguments"},
      {R"({"tutorial": "PlayerDraw", "args": {}})", "must be a list"},
      {R"({"tutorial": "PlayerDraw", "with": 1})", "only the keys"},
      {R"({"tutorial": "CastSpell"})", "CastSpell takes"},
      {R"({"tutorial": "CastSpell", "args": ["Return", null]})", "got 2 arguments"},
      {R"({"tutorial": "CastSpell", "args": [7, null, 30]})", "the spell id must be a string"},
      {R"({"tutorial": "CastSpell", "args": ["Return", 5, 30]})", "the argument must be a string or null"},
      {R"({"tutorial": "CastSpell", "args": ["Return", null, "30"]})", "the mana must be an integer"},
      {R"({"tutorial": "CastSpell", "args": ["Return", null, 2.5]})", "the mana must be an integer"},
      {R"({"tutorial": "CastSpell", "args": ["Return", null, 3000000000]})", "32-bit"},
      {R"({"push": "match"})", "\"push\" takes \"tutorial\""},
      {R"({"print": "tutorial", "also": true})", "only the key \"print\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ReplayRun run = Replay("{\"tutorial\": \"PlayerDraw\"}\n" + c.line + "\n{\"print\": \"tutorial\"}\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("line 2: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());  // the print after the bad line was not run
  }
}

}  // namespace
