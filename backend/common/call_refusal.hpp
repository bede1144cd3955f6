// Telling a backend failure that may pass on a retry (no answer, a dropped connection, a server
// that is restarting or overloaded) from a definitive refusal (the call was understood and
// turned down: bad parameters, a rule of the game, no access). Screens retry only the first
// kind; a refusal is shown once.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace Orvane::Scripts::Common {

// A definitive refusal of a backend call.
struct CallRefusal {
  std::string Status;   // the canonical status name ("FAILED_PRECONDITION", "PERMISSION_DENIED"...)
  std::string Reason;   // the server's stable reason key ("notYourTurn"); empty when it named none
  std::string Message;  // the server's sentence
};

// True when the failure may pass on a retry:
// - no answer, a dropped or refused connection, a time-out (net::NetworkError);
// - a function answering UNAVAILABLE, DEADLINE_EXCEEDED, INTERNAL, RESOURCE_EXHAUSTED, ABORTED
//   (a conflict with a concurrent change) or UNKNOWN (an answer naming no status, such as a
//   proxy's 502);
// - a database request answered with a 5xx status or 429;
// - a failure of any other kind (the call's outcome is not known, so it is tried again).
// False for definitive refusals: the other function statuses (INVALID_ARGUMENT,
// FAILED_PRECONDITION, OUT_OF_RANGE, PERMISSION_DENIED, NOT_FOUND, ALREADY_EXISTS,
// UNAUTHENTICATED, UNIMPLEMENTED, DATA_LOSS, CANCELLED), a database 4xx, a refused sign-in
// (net::AuthError), a call abandoned because the client shuts down (net::CancelledError), and
// an empty error.
bool IsRetryableFailure(std::exception_ptr error);

// The refusal that a definitive failure stands for; nothing for a retryable one. The reason key
// comes from the function error's details ({"reason": "..."}).
std::optional<CallRefusal> RefusalOf(std::exception_ptr error);

}  // namespace Orvane::Scripts::Common
