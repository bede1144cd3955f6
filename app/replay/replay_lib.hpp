// The engine of orvane-replay: drives a match manager from JSON lines and writes one JSON line
// for everything the manager publishes. Tests drive it in-process; the executable wraps it.
//
// Sections: ReplayManager (the headless manager); PublicationWriter (subscribes and prints);
// ReplaySession (reads lines, dispatches line forms, keeps the exit status).
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "match/common/match_manager_base.hpp"

namespace Orvane::Replay {

namespace MatchCommon = ::Orvane::Scripts::Match::Common;

// ---------------------------------------------------------------------------------------------
// ReplayManager

// A match manager fed by hand: snapshots are pushed with Push(); every player action fails with
// "not supported"; MatchEndPreProcess() runs the given callback. Bound when constructed.
class ReplayManager final : public MatchCommon::MatchManagerBase {
 public:
  ReplayManager(std::string myId, std::function<void()> onMatchEndPreProcess);

  void Push(MatchCommon::MatchSnapshot snapshot) { PushMatch(std::move(snapshot)); }

  std::shared_ptr<const Scripts::Match::Spells::MasterEntity> GetMasterEntity(std::string_view spellId) override;
  rx::Observable<MatchCommon::SimpleMessageResponse> Draw() override;
  rx::Observable<MatchCommon::SimpleMessageResponse> Stay() override;
  rx::Observable<MatchCommon::SimpleMessageResponse> Surrender() override;
  rx::Observable<MatchCommon::SimpleMessageResponse> CastSpell(const std::string& spellId,
                                                               const std::optional<std::string>& spellArg,
                                                               int32_t spellMana) override;
  rx::Observable<MatchCommon::SimpleMessageResponse> LevelUp() override;
  rx::Observable<MatchCommon::SimpleMessageResponse> ForceEndMatch() override;
  rx::Observable<MatchCommon::SimpleMessageResponse> Retire() override;
  void MatchEndPreProcess() override;

 private:
  std::function<void()> _onMatchEndPreProcess;
};

// ---------------------------------------------------------------------------------------------
// PublicationWriter

// Subscribes to every observable of a manager, in the interface's member order, and writes
// {"stream": MEMBER, "value": VALUE} for each publication, flushed line by line. Values are
// written with the record layer: records as objects keyed by field name, enums by member name,
// null strings and lists as null. Unsubscribes when destroyed.
class PublicationWriter {
 public:
  PublicationWriter(const MatchCommon::IMatchManager& manager, std::ostream& out);
  PublicationWriter(const PublicationWriter&) = delete;
  PublicationWriter& operator=(const PublicationWriter&) = delete;
  ~PublicationWriter();

  // Writes {"stream": stream} (an event without a value, such as MatchEndPreProcess).
  void WriteEvent(std::string_view stream);
  // Writes {"stream": stream, "value": value}.
  void WriteValue(std::string_view stream, const nlohmann::json& value);

 private:
  std::ostream& _out;
  rx::CompositeDisposable _subscriptions;
};

// ---------------------------------------------------------------------------------------------
// ReplaySession

// A fatal problem with one line: the session reports it and stops (exit status 2).
struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads JSON lines and acts on each. Every line is one object whose leading key names its form:
//   {"snapshot": VALUE}  push VALUE (a match snapshot, or null) into the manager;
//   {"call": NAME}       call the phase operation NAME (StartGame, StartTurn, ProgressGame,
//                        ResetGame, EndMatch).
// More forms are added with AddForm(). Blank lines are skipped. A line that is not JSON, not an
// object of exactly one known form, or that its form refuses (LineError) is reported on the
// error stream with its number and stops the session: exit status 2. A snapshot that does not
// read as a match is reported and skipped, and the session goes on: exit status 1 at the end.
class ReplaySession {
 public:
  // The manager a session drives, created by a factory and already bound. push is how a
  // {"snapshot": ...} line reaches it.
  struct DrivenManager {
    std::unique_ptr<MatchCommon::MatchManagerBase> manager;
    std::function<void(MatchCommon::MatchSnapshot)> push;
  };
  // Makes the manager for myId; onMatchEndPreProcess writes the MatchEndPreProcess line.
  using ManagerFactory =
      std::function<DrivenManager(const std::string& myId, std::function<void()> onMatchEndPreProcess)>;
  // Handles one line of a form; line is the whole object. Throw LineError for a fatal problem,
  // call ReportSkipped() for one that only loses this line's effect.
  using FormHandler = std::function<void(ReplaySession& session, const nlohmann::json& line)>;

  // Creates the manager (a ReplayManager unless factory is given), then subscribes the writer.
  ReplaySession(std::string myId, std::ostream& out, std::ostream& err, ManagerFactory factory = {});
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;
  ~ReplaySession();

  // Adds (or replaces) the form whose leading key is key.
  void AddForm(std::string key, FormHandler handler);

  // Handles the next line. Returns false once the session has stopped on a fatal line; later
  // lines are then ignored.
  bool FeedLine(std::string_view line);
  // Feeds every line of in until its end or a fatal line; returns ExitStatus().
  int Run(std::istream& in);
  // 0: all went well; 1: some snapshot was skipped; 2: stopped on a fatal line.
  int ExitStatus() const;

  // The number of the line being handled (counting from 1, blank lines included).
  std::size_t LineNumber() const { return _lineNumber; }
  // Reports a problem with the current line that does not stop the session; the exit status
  // becomes at least 1.
  void ReportSkipped(std::string_view problem);
  // Pushes a snapshot into the manager, as the backend listener would.
  void PushSnapshot(MatchCommon::MatchSnapshot snapshot);

  MatchCommon::MatchManagerBase& Manager() { return *_driven.manager; }
  PublicationWriter& Writer() { return *_writer; }
  std::ostream& Err() { return _err; }

 private:
  void HandleSnapshotLine(const nlohmann::json& line);
  void HandleCallLine(const nlohmann::json& line);
  void ReportFatal(std::string_view problem);

  std::ostream& _out;
  std::ostream& _err;
  DrivenManager _driven;
  std::unique_ptr<PublicationWriter> _writer;
  std::map<std::string, FormHandler, std::less<>> _forms;
  std::size_t _lineNumber = 0;
  bool _skipped = false;
  bool _stopped = false;
};

// The help text of the executable (the options are added by the command-line parser).
extern const char* const kReplayDescription;

}  // namespace Orvane::Replay
