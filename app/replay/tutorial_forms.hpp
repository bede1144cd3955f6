// orvane-replay's tutorial line forms: one tutorial match held by the session, changed by the
// tutorial generator's operations, pushed into the manager and printed on request.
#pragma once

#include "app/replay/replay_lib.hpp"

namespace Orvane::Replay {

// Adds three line forms to session, all working on one tutorial match that the session holds
// (built with GenerateTutorialData the first time a line needs it):
//   {"tutorial": OP, "args": [...]}  apply the generator operation OP to the held match;
//   {"push": "tutorial"}             push a snapshot of the held match into the manager;
//   {"print": "tutorial"}            write {"stream": "TutorialMatch", "value": MATCH}.
// An unknown operation, wrong arguments or any other key or value is a fatal line (LineError).
void AddTutorialForms(ReplaySession& session);

// The forms above as help text, for the command line's --help.
extern const char* const kTutorialFormsDescription;

}  // namespace Orvane::Replay
