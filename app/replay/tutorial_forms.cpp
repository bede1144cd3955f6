// orvane-replay's tutorial line forms: the held tutorial match, its operations, push and print.
#include "app/replay/tutorial_forms.hpp"

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "match/entities/match_entities.hpp"
#include "platform/record/record.hpp"
#include "tutorial/generator/tutorial_data_generator.hpp"

namespace Orvane::Replay {

namespace {

using Gen = Scripts::Match::Tutorial::TutorialDataGenerator;
using Scripts::Match::Tutorial::TutorialMatch;
using json = nlohmann::json;

// The session's one tutorial match; empty until a line needs it.
struct HeldTutorial {
  TutorialMatch Match;

  const TutorialMatch& Get() {
    if (!Match) Match = Gen::GenerateTutorialData();
    return Match;
  }
};

// The operations that take only the match.
using PlainOperation = TutorialMatch (*)(const TutorialMatch&);
const std::map<std::string, PlainOperation, std::less<>>& PlainOperations() {
  static const std::map<std::string, PlainOperation, std::less<>> ops{
      {"PlayerDraw", &Gen::PlayerDraw},           {"OpponentDraw", &Gen::OpponentDraw},
      {"PlayerStay", &Gen::PlayerStay},           {"OpponentStay", &Gen::OpponentStay},
      {"LevelUp", &Gen::LevelUp},                 {"Surrender", &Gen::Surrender},
      {"SetGameIfNeeded", &Gen::SetGameIfNeeded}, {"SetGame", &Gen::SetGame},
      {"SetMatch", &Gen::SetMatch},               {"CreateNewGame", &Gen::CreateNewGame},
  };
  return ops;
}

const char* const kOperationList =
    "GenerateTutorialData, PlayerDraw, OpponentDraw, PlayerStay, OpponentStay, CastSpell, LevelUp, Surrender, "
    "SetGameIfNeeded, SetGame, SetMatch or CreateNewGame";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The line's "args": an empty list when absent; a list otherwise.
json ArgsOf(const json& line, const std::string& op) {
  auto it = line.find("args");
  if (it == line.end()) return json::array();
  if (!it->is_array()) throw LineError("\"args\" of " + Quoted(op) + " must be a list, got " + it->type_name());
  return *it;
}

void CastSpell(HeldTutorial& held, const json& args) {
  const char* const usage = "CastSpell takes [spell id, argument or null, mana]";
  if (args.size() != 3) throw LineError(std::string(usage) + ", got " + std::to_string(args.size()) + " arguments");
  if (!args[0].is_string()) throw LineError(std::string(usage) + ": the spell id must be a string");
  std::optional<std::string> argument;
  if (args[1].is_string()) argument = args[1].get<std::string>();
  else if (!args[1].is_null()) throw LineError(std::string(usage) + ": the argument must be a string or null");
  if (!args[2].is_number_integer()) throw LineError(std::string(usage) + ": the mana must be an integer");
  const int64_t mana = args[2].get<int64_t>();
  if (mana < std::numeric_limits<int32_t>::min() || mana > std::numeric_limits<int32_t>::max())
    throw LineError(std::string(usage) + ": the mana must be a 32-bit integer");
  Gen::CastSpell(held.Get(), args[0].get<std::string>(), argument, static_cast<int32_t>(mana));
}

void HandleTutorialLine(HeldTutorial& held, const json& line) {
  for (const auto& [key, value] : line.items())
    if (key != "tutorial" && key != "args")
      throw LineError("a tutorial line holds only the keys \"tutorial\" and \"args\", not " + Quoted(key));
  const json& name = line.at("tutorial");
  if (!name.is_string()) throw LineError("\"tutorial\" takes an operation name, got " + std::string(name.type_name()));
  const std::string& op = name.get_ref<const std::string&>();
  const json args = ArgsOf(line, op);

  if (op == "CastSpell") {
    CastSpell(held, args);
    return;
  }
  const auto plain = PlainOperations().find(op);
  if (op != "GenerateTutorialData" && plain == PlainOperations().end())
    throw LineError("unknown tutorial operation " + Quoted(op) + ": expected " + kOperationList);
  if (!args.empty()) throw LineError(op + " takes no arguments, got " + std::to_string(args.size()));
  if (plain == PlainOperations().end()) held.Match = Gen::GenerateTutorialData();
  else plain->second(held.Get());
}

// The one value that "push" and "print" accept.
void ExpectTutorialTarget(const json& line, const char* form) {
  if (line.size() != 1) throw LineError(std::string("a ") + form + " line holds only the key \"" + form + "\"");
  const json& target = line.at(form);
  if (target != "tutorial")
    throw LineError(std::string("\"") + form + "\" takes \"tutorial\", got " + target.dump());
}

}  // namespace

void AddTutorialForms(ReplaySession& session) {
  auto held = std::make_shared<HeldTutorial>();
  session.AddForm("tutorial", [held](ReplaySession&, const json& line) { HandleTutorialLine(*held, line); });
  session.AddForm("push", [held](ReplaySession& s, const json& line) {
    ExpectTutorialTarget(line, "push");
    // The manager gets a copy: later tutorial lines change the held match in place, and what the
    // manager pairs with a later phase must stay what was pushed.
    s.PushSnapshot(std::make_shared<const Scripts::Match::Entities::MatchEntity>(*held->Get()));
  });
  session.AddForm("print", [held](ReplaySession& s, const json& line) {
    ExpectTutorialTarget(line, "print");
    s.Writer().WriteValue("TutorialMatch", rec::Write(*held->Get()));
  });
}

const char* const kTutorialFormsDescription = R"(Tutorial lines, all working on one tutorial match that the tool holds (built
as the tutorial's first game the first time a line needs it):
  {"tutorial": OP, "args": [...]}  apply the tutorial generator's operation OP:
                        GenerateTutorialData (a new match), PlayerDraw,
                        OpponentDraw, PlayerStay, OpponentStay, LevelUp,
                        Surrender, SetGameIfNeeded, SetGame, SetMatch,
                        CreateNewGame (no args; "args" may be left out), or
                        CastSpell with args [spell id, argument or null, mana]
  {"push": "tutorial"}  push the held match into the manager as a snapshot
  {"print": "tutorial"} write {"stream": "TutorialMatch", "value": MATCH}
An unknown operation or wrong arguments stops the replay (exit status 2).
Play the tutorial with --me you (docs/sample-tutorial.jsonl).)";

}  // namespace Orvane::Replay
