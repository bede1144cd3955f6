// Tests of the replay engine: a whole recorded game against its expected output, and how each
// kind of bad line is reported.
#include "app/replay/replay_lib.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Orvane::Replay::LineError;
using Orvane::Replay::ReplaySession;

// Feeds recorded lines to a replay session and checks its output, its error text and its exit
// status. Replay runs a whole text through a new session, while other tests feed single lines or
// call the session's manager directly. Fixture loads the recorded files and Lines cuts text up for
// comparing and counting. The statuses expected are 0 for a run without errors, 1 when a snapshot
// was skipped and 2 when a line stopped the run.
std::string Fixture(const std::string& name) {
  std::string path = ORVANE_SOURCE_DIR;
  path.append("/tests/app/replay/fixtures/").append(name);
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A line end at the very end adds no empty line: "a\nb\n" and "a\nb" both give two lines, and
// empty text gives none. Empty lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct Replayed {
  int status = -1;
  std::string out;
  std::string err;
};

Replayed Replay(const std::string& input, const std::string& me = "me") {
  std::ostringstream out, err;
  // The session is handed both streams, so they are declared first and outlive it.
  ReplaySession session(me, out, err);
  std::istringstream in(input);
  Replayed run;
  run.status = session.Run(in);
  run.out = out.str();
  run.err = err.str();
  return run;
}

const char* const kFirstSnapshot =
    R"({"snapshot": {"Users": [{"Id": "me", "CharacterId": "c1"}, {"Id": "op"}], "Config": {"MaxHealth": 30}}})";

TEST(ReplaySession, ReplaysAWholeGameAsRecorded) {
  const Replayed run = Replay(Fixture("whole_game.jsonl"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> actual = Lines(run.out);
  const std::vector<std::string> expected = Lines(Fixture("whole_game.expected"));
  // Stops the test on a different length, because the loop below indexes both lists by the
  // expected size.
  ASSERT_EQ(actual.size(), expected.size()) << run.out;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "output line " << i + 1;
}

TEST(ReplaySession, ReportsBadLinesWithTheirNumber) {
  const struct {
    const char* input;
    int status;
    const char* error;        // expected in the error stream
    std::size_t outputLines;  // printed before the problem (and after it, for a skipped snapshot)
  } cases[] = {
      {"{\"call\": \"ResetGame\"}\n\n{not json\n{\"call\": \"ResetGame\"}\n", 2, "line 3: not JSON", 1},
      {"[1, 2]\n", 2, "line 1: expected a JSON object, got array", 0},
      {"{\"push\": \"tutorial\"}\n", 2, "line 1: not a known line form", 0},
      {"{\"call\": \"Jump\"}\n", 2, "line 1: unknown call \"Jump\"", 0},
      {"{\"call\": 3}\n", 2, "line 1: \"call\" takes an operation name, got number", 0},
      {"{\"call\": \"StartGame\", \"snapshot\": null}\n", 2, "line 1: the line mixes the forms", 0},
      {"{\"call\": \"StartGame\", \"when\": 1}\n", 2, "line 1: a call line holds only the key \"call\"", 0},
      {"{\"snapshot\": {\"GameCount\": \"two\"}}\n{\"call\": \"ResetGame\"}\n", 1,
       "line 1: snapshot skipped: it does not read as a match: GameCount:", 1},
      {"{\"snapshot\": 5}\n{\"call\": \"ResetGame\"}\n{\"snapshot\": [1]}\n", 1, "line 3: snapshot skipped", 1},
      {"\n  \n{\"snapshot\": null}\n", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const Replayed run = Replay(c.input);
    EXPECT_EQ(run.status, c.status);
    // Only a part of the message is looked for, since more text may follow it; an empty entry
    // demands that nothing at all was reported.
    if (*c.error) EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    else EXPECT_EQ(run.err, "");
    EXPECT_EQ(Lines(run.out).size(), c.outputLines) << run.out;
  }
}

TEST(ReplaySession, StopsAtAFatalLineAndIgnoresTheRest) {
  std::ostringstream out, err;
  ReplaySession session("me", out, err);
  EXPECT_TRUE(session.FeedLine(kFirstSnapshot));
  EXPECT_FALSE(session.FeedLine("{\"call\": \"Nope\"}"));
  // This line is valid by itself and is refused only because the session has already stopped. The
  // single error line counted below shows that the refusal adds no message.
  EXPECT_FALSE(session.FeedLine("{\"call\": \"ResetGame\"}"));
  EXPECT_EQ(session.ExitStatus(), 2);
  EXPECT_EQ(Lines(out.str()).size(), 3u);  // Character, MatchStartEntity, MatchConfig
  EXPECT_EQ(Lines(err.str()).size(), 1u);
}

TEST(ReplaySession, TakesExtraLineFormsWithoutChangingTheBuiltInOnes) {
  std::ostringstream out, err;
  ReplaySession session("me", out, err);
  // The handler gets lines with the key "print" and reports a bad value by throwing LineError with
  // the bare message. The session puts the line number in front, here 3, because two lines were
  // accepted before.
  session.AddForm("print", [](ReplaySession& s, const nlohmann::json& line) {
    if (line.at("print") != "phase") throw LineError("print takes \"phase\"");
    s.Writer().WriteValue("Printed", line.at("print"));
  });
  EXPECT_TRUE(session.FeedLine(R"({"print": "phase"})"));
  EXPECT_TRUE(session.FeedLine(R"({"call": "ResetGame"})"));
  EXPECT_FALSE(session.FeedLine(R"({"print": "deck"})"));
  // Comparing the whole output also shows that the refused line wrote nothing.
  EXPECT_EQ(out.str(), "{\"stream\":\"Printed\",\"value\":\"phase\"}\n{\"stream\":\"GamePhase\",\"value\":\"Reset\"}\n");
  EXPECT_EQ(err.str(), "line 3: print takes \"phase\"\n");
}

TEST(ReplaySession, AnswersEveryActionWithAnError) {
  std::ostringstream out, err;
  ReplaySession session("me", out, err);
  auto& m = session.Manager();
  const rx::Observable<Orvane::Scripts::Common::SimpleMessageResponse> actions[] = {
      m.Draw(), m.Stay(), m.Surrender(), m.CastSpell("Up", std::nullopt, 2), m.LevelUp(), m.ForceEndMatch(),
      m.Retire()};
  for (const auto& action : actions) {
    // The flags are read straight after Subscribe, so the error has to arrive during that call;
    // one delivered later would fail the test.
    bool failed = false, answered = false;
    action.Subscribe([&](const auto&) { answered = true; }, [&](std::exception_ptr) { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_FALSE(answered);
  }
  EXPECT_EQ(m.GetMasterEntity("Up"), nullptr);
}

}  // namespace
