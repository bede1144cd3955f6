// orvane-replay's engine: the headless manager, the publication writer and the line session.
#include "app/replay/replay_lib.hpp"

#include <exception>
#include <string>
#include <utility>

#include "match/entities/match_entities.hpp"
#include "platform/record/record.hpp"

namespace Orvane::Replay {

namespace {

// An action the replay cannot answer: a stream that fails at once.
rx::Observable<MatchCommon::SimpleMessageResponse> Unsupported(std::string_view action) {
  // The call itself returns normally and the error reaches whoever subscribes, through the
  // stream's error callback. For Draw the text is "orvane-replay sends no actions: Draw is not
  // supported".
  return rx::Throw<MatchCommon::SimpleMessageResponse>(std::make_exception_ptr(
      std::runtime_error("orvane-replay sends no actions: " + std::string(action) + " is not supported")));
}

// The JSON type of a value, for messages.
std::string TypeName(const nlohmann::json& j) { return j.type_name(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// ReplayManager

ReplayManager::ReplayManager(std::string myId, std::function<void()> onMatchEndPreProcess)
    : _onMatchEndPreProcess(std::move(onMatchEndPreProcess)) {
  // The id is set before Bind(), so whatever Bind() sets up can already tell which side is the
  // local player's.
  _myId = std::move(myId);
  Bind();
}

// The answer is null for every spell id, so callers must be ready for a missing entity.
std::shared_ptr<const Scripts::Match::Spells::MasterEntity> ReplayManager::GetMasterEntity(std::string_view) {
  return nullptr;  // a replay carries no spell master data
}

// The action overrides below change nothing in the manager and ignore their arguments; each only
// names itself in the error it returns.
rx::Observable<MatchCommon::SimpleMessageResponse> ReplayManager::Draw() { return Unsupported("Draw"); }
rx::Observable<MatchCommon::SimpleMessageResponse> ReplayManager::Stay() { return Unsupported("Stay"); }
rx::Observable<MatchCommon::SimpleMessageResponse> ReplayManager::Surrender() { return Unsupported("Surrender"); }
rx::Observable<MatchCommon::SimpleMessageResponse> ReplayManager::CastSpell(const std::string&,
                                                                            const std::optional<std::string>&,
                                                                            int32_t) {
  return Unsupported("CastSpell");
}
rx::Observable<MatchCommon::SimpleMessageResponse> ReplayManager::LevelUp() { return Unsupported("LevelUp"); }
rx::Observable<MatchCommon::SimpleMessageResponse> ReplayManager::ForceEndMatch() {
  return Unsupported("ForceEndMatch");
}
rx::Observable<MatchCommon::SimpleMessageResponse> ReplayManager::Retire() { return Unsupported("Retire"); }

void ReplayManager::MatchEndPreProcess() {
  // Calling an empty std::function throws, so the test lets a manager be built without a callback.
  if (_onMatchEndPreProcess) _onMatchEndPreProcess();
}

// ---------------------------------------------------------------------------------------------
// PublicationWriter

namespace {

// Subscribes writer to one observable under the member's name.
template <class T>
void Print(PublicationWriter& writer, rx::CompositeDisposable& bag, const char* member,
           const rx::Observable<T>& stream) {
  // The callback keeps a reference to the writer and the bare member pointer. That holds because
  // the bag is the writer's own and is disposed in its destructor, and because the names passed in
  // are string literals.
  stream.Subscribe([&writer, member](const T& value) { writer.WriteValue(member, rec::Write(value)); }).AddTo(bag);
}

}  // namespace

// A stream that emits as soon as it is subscribed writes its line from inside this constructor, so
// reordering the calls can reorder the first lines of output. The names are the "stream" values
// readers of the output match on. An observable without a Print call here never shows up in the
// output.
PublicationWriter::PublicationWriter(const MatchCommon::IMatchManager& m, std::ostream& out) : _out(out) {
  // The interface's member order, as the screen's parts subscribe.
  Print(*this, _subscriptions, "CanStartTurn", m.CanStartTurn());
  Print(*this, _subscriptions, "GamePhase", m.GamePhase());
  Print(*this, _subscriptions, "ActionLog", m.ActionLog());
  Print(*this, _subscriptions, "MatchConfig", m.MatchConfig());
  Print(*this, _subscriptions, "CanDraw", m.CanDraw());
  Print(*this, _subscriptions, "CanSurrender", m.CanSurrender());
  Print(*this, _subscriptions, "PlayerDamageEntity", m.PlayerDamageEntity());
  Print(*this, _subscriptions, "PlayersStatusEntity", m.PlayersStatusEntity());
  Print(*this, _subscriptions, "OpponentLastUserAction", m.OpponentLastUserAction());
  Print(*this, _subscriptions, "UserActionsEntityForPlayerEffect", m.UserActionsEntityForPlayerEffect());
  Print(*this, _subscriptions, "NumberCardsFieldEntity", m.NumberCardsFieldEntity());
  Print(*this, _subscriptions, "NumberCardShowDeckEntity", m.NumberCardShowDeckEntity());
  Print(*this, _subscriptions, "LastActionEffectEntity", m.LastActionEffectEntity());
  Print(*this, _subscriptions, "Character", m.Character());
  Print(*this, _subscriptions, "SpellsListEntity", m.SpellsListEntity());
  Print(*this, _subscriptions, "UserActionsEntityForSpellCutIn", m.UserActionsEntityForSpellCutIn());
  Print(*this, _subscriptions, "GameStartEntity", m.GameStartEntity());
  Print(*this, _subscriptions, "MatchStartEntity", m.MatchStartEntity());
  Print(*this, _subscriptions, "GameSetEntity", m.GameSetEntity());
  Print(*this, _subscriptions, "IsMyTurn", m.IsMyTurn());
  Print(*this, _subscriptions, "GameResultDialogEntity", m.GameResultDialogEntity());
  Print(*this, _subscriptions, "MatchResultEntity", m.MatchResultEntity());
}

// The callbacks refer to this writer, so they are disconnected before its members go away.
PublicationWriter::~PublicationWriter() { _subscriptions.Dispose(); }

// dump() without an indent keeps the object on one line and escapes line breaks inside strings, so
// one event is exactly one output line.
void PublicationWriter::WriteEvent(std::string_view stream) {
  nlohmann::json line = nlohmann::json::object();
  line["stream"] = stream;
  _out << line.dump() << '\n' << std::flush;
}

// A null value still writes "value": null, which tells a publication of null apart from an event,
// whose line has no "value" key at all.
void PublicationWriter::WriteValue(std::string_view stream, const nlohmann::json& value) {
  nlohmann::json line = nlohmann::json::object();
  line["stream"] = stream;
  line["value"] = value;
  _out << line.dump() << '\n' << std::flush;
}

// ---------------------------------------------------------------------------------------------
// ReplaySession

ReplaySession::ReplaySession(std::string myId, std::ostream& out, std::ostream& err, ManagerFactory factory)
    : _out(out), _err(err) {
  // The manager is created before the writer and may already hold this callback, so the writer is
  // tested first; a call made before it exists prints nothing.
  auto onMatchEndPreProcess = [this] {
    if (_writer) _writer->WriteEvent("MatchEndPreProcess");
  };
  if (factory) {
    _driven = factory(myId, onMatchEndPreProcess);
    // The writer below dereferences the manager, so a factory that returns none fails the
    // construction here. An empty push is accepted: it only matters once a snapshot line arrives,
    // and PushSnapshot() checks for it.
    if (!_driven.manager) throw std::invalid_argument("replay manager factory returned no manager");
  } else {
    // DrivenManager holds the manager as its base type, while Push() belongs to ReplayManager, so
    // the lambda keeps a pointer to the concrete type. Moving the unique_ptr afterwards does not
    // move the object, so the pointer stays valid as long as the session owns the manager.
    auto manager = std::make_unique<ReplayManager>(myId, onMatchEndPreProcess);
    ReplayManager* raw = manager.get();
    _driven.push = [raw](MatchCommon::MatchSnapshot s) { raw->Push(std::move(s)); };
    _driven.manager = std::move(manager);
  }
  _writer = std::make_unique<PublicationWriter>(*_driven.manager, _out);

  // The built-in forms sit in the same table as added ones, so a later AddForm("call", ...)
  // replaces the handler set here.
  AddForm("snapshot", [](ReplaySession& s, const nlohmann::json& line) { s.HandleSnapshotLine(line); });
  AddForm("call", [](ReplaySession& s, const nlohmann::json& line) { s.HandleCallLine(line); });
}

// The writer goes first, so it unsubscribes while the manager and its streams are still alive.
ReplaySession::~ReplaySession() { _writer.reset(); }

void ReplaySession::AddForm(std::string key, FormHandler handler) { _forms[std::move(key)] = std::move(handler); }

// Takes a line through four steps: count it, parse it, find its one form, run that form's handler.
// A true result means only that the session goes on; the line itself may have been reported as
// skipped.
bool ReplaySession::FeedLine(std::string_view text) {
  if (_stopped) return false;
  ++_lineNumber;
  // The carriage return is in the set so that an empty line from a file with CRLF endings also
  // counts as blank.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;

  nlohmann::json line;
  try {
    line = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    ReportFatal(std::string("not JSON: ") + e.what());
    return false;
  }
  if (!line.is_object()) {
    ReportFatal("expected a JSON object, got " + TypeName(line));
    return false;
  }
  const FormHandler* handler = nullptr;
  std::string formKey;
  // Every key is looked at, not just the first, because the parsed object does not keep the
  // input's key order. Unknown keys are passed over and left to the handler: {"call": "EndMatch",
  // "note": 1} selects "call", and HandleCallLine() then refuses it for its size. Two known keys
  // are fatal.
  for (const auto& [key, value] : line.items()) {
    auto it = _forms.find(key);
    if (it == _forms.end()) continue;
    if (handler) {
      ReportFatal("the line mixes the forms \"" + formKey + "\" and \"" + key + "\"");
      return false;
    }
    // A pointer into the map stays valid even if the handler adds further forms, since std::map
    // does not move its elements.
    handler = &it->second;
    formKey = key;
  }
  if (!handler) {
    std::string known;
    // Lists the registered keys in map order, added forms included; with just the built-in ones it
    // reads "call", "snapshot".
    for (const auto& [key, h] : _forms) known += (known.empty() ? "\"" : ", \"") + key + "\"";
    ReportFatal("not a known line form: expected an object with one of the keys " + known);
    return false;
  }
  // LineError derives from std::exception, so its catch has to come first; otherwise a fatal line
  // would be reported as skipped and the session would go on.
  try {
    (*handler)(*this, line);
  } catch (const LineError& e) {
    ReportFatal(e.what());
    return false;
  } catch (const std::exception& e) {
    // Raised while the manager or a subscriber handled the line: the screen's loop would log it
    // and go on with the next change, so the replay does the same.
    ReportSkipped(std::string("failed while handling the line: ") + e.what());
  }
  return true;
}

int ReplaySession::Run(std::istream& in) {
  std::string text;
  // A last line without a line break is still handled, and empty input gives exit status 0.
  while (std::getline(in, text)) {
    if (!FeedLine(text)) break;
  }
  return ExitStatus();
}

int ReplaySession::ExitStatus() const {
  if (_stopped) return 2;
  return _skipped ? 1 : 0;
}

// The flag is never cleared, so one skip marks the whole session however many good lines follow.
void ReplaySession::ReportSkipped(std::string_view problem) {
  _skipped = true;
  _err << "line " << _lineNumber << ": " << problem << '\n' << std::flush;
}

// Once stopped, FeedLine() returns before counting, so LineNumber() keeps pointing at the fatal
// line.
void ReplaySession::ReportFatal(std::string_view problem) {
  _stopped = true;
  _err << "line " << _lineNumber << ": " << problem << '\n' << std::flush;
}

// When this is called from a form handler, the LineError is caught in FeedLine() and stops the
// session with status 2.
void ReplaySession::PushSnapshot(MatchCommon::MatchSnapshot snapshot) {
  if (!_driven.push) throw LineError("this replay's manager takes no snapshots");
  _driven.push(std::move(snapshot));
}

void ReplaySession::HandleSnapshotLine(const nlohmann::json& line) {
  // FeedLine() chose this form because the key is present, so a size of one proves that it is the
  // only key.
  if (line.size() != 1) throw LineError("a snapshot line holds only the key \"snapshot\"");
  MatchCommon::MatchSnapshot snapshot;
  try {
    // Only the reading is inside the try, so "snapshot skipped" is reported just when nothing was
    // pushed. An exception thrown while the manager handles the snapshot travels on to FeedLine(),
    // which reports it in its own words.
    snapshot = Scripts::Match::Entities::ReadMatch(line.at("snapshot"));
  } catch (const std::exception& e) {
    ReportSkipped(std::string("snapshot skipped: it does not read as a match: ") + e.what());
    return;
  }
  PushSnapshot(std::move(snapshot));
}

void ReplaySession::HandleCallLine(const nlohmann::json& line) {
  if (line.size() != 1) throw LineError("a call line holds only the key \"call\"");
  const nlohmann::json& name = line.at("call");
  // The type is tested before get_ref(), which would throw a JSON exception on a mismatch;
  // FeedLine() would take that for a skipped line instead of a fatal one.
  if (!name.is_string()) throw LineError("\"call\" takes an operation name, got " + TypeName(name));
  const std::string& op = name.get_ref<const std::string&>();
  MatchCommon::MatchManagerBase& m = Manager();
  // Names must match exactly, case included: {"call": "startgame"} calls nothing and stops the
  // session with status 2.
  if (op == "StartGame") m.StartGame();
  else if (op == "StartTurn") m.StartTurn();
  else if (op == "ProgressGame") m.ProgressGame();
  else if (op == "ResetGame") m.ResetGame();
  else if (op == "EndMatch") m.EndMatch();
  else
    throw LineError("unknown call \"" + op +
                    "\": expected StartGame, StartTurn, ProgressGame, ResetGame or EndMatch");
}

// A raw string, so its quotes and line breaks reach the help output as typed. It repeats the form
// keys, the call names and the exit statuses used above, and has to be changed together with them.
const char* const kReplayDescription = R"(Replays a match snapshot stream through the match manager and prints
everything the manager publishes, one JSON line per publication.

Input: JSON lines from FILE, or from standard input when FILE is not given.
Blank lines are skipped. Each line is one object:
  {"snapshot": VALUE}   push VALUE (a match snapshot as the backend stores it,
                        or null) into the manager, as the online manager does
  {"call": NAME}        call the phase operation NAME: StartGame, StartTurn,
                        ProgressGame, ResetGame or EndMatch

Output: for every publication on any observable of the manager, in publication
order, one line {"stream": MEMBER, "value": VALUE}, where MEMBER is the
member's name (GamePhase, NumberCardsFieldEntity, CanDraw, ...) and VALUE the
published value: records as objects keyed by field name, enums by member name
("Progress", "Win"), null strings and lists as null. When the manager calls
MatchEndPreProcess the line is {"stream": "MatchEndPreProcess"}. The manager is
created and bound before the tool subscribes, as on the match screen; player
actions are not supported. Warnings of the manager go to standard error.

Exit status:
  0  every line was handled
  1  some snapshot did not read as a match: it was reported on standard error
     with its line number and skipped, and processing went on
  2  a line was not JSON, not one of the forms above, or named an unknown call
     (reported with its line number; the lines before it were handled and
     printed, the rest were not read); or the command line or FILE was wrong)";

}  // namespace Orvane::Replay
