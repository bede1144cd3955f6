// Sorting backend failures into retryable ones and definitive refusals.
#include "backend/common/call_refusal.hpp"

#include "platform/net/errors.hpp"

namespace Orvane::Scripts::Common {

namespace {

// Sorts an exception by its type, and function and database errors also by their code, into
// retryable or definitive. RefusalOf asks IsRetryableFailure first and builds a CallRefusal only
// when that says no, so a failure is either retryable or has a refusal, not both. Moving a code or
// type to the other group therefore changes the results of both functions.
bool IsRetryableCode(net::FunctionsErrorCode code) {
  switch (code) {
    case net::FunctionsErrorCode::Unavailable:
    case net::FunctionsErrorCode::DeadlineExceeded:
    case net::FunctionsErrorCode::Internal:
    case net::FunctionsErrorCode::ResourceExhausted:
    case net::FunctionsErrorCode::Aborted:
    case net::FunctionsErrorCode::Unknown:
      return true;
    default:
      return false;
  }
}

// 503 and 429 give true, 404 gives false.
bool IsRetryableHttpStatus(int status) { return status >= 500 || status == 429; }

// The "reason" text of a function error's details, or empty.
std::string ReasonOf(const nlohmann::json& details) {
  // The reason is optional: null details, or {"reason": 5}, give an empty text instead of a JSON
  // type error.
  if (!details.is_object()) return {};
  auto it = details.find("reason");
  return it != details.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool IsRetryableFailure(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const net::FunctionsError& e) {
    return IsRetryableCode(e.Code);
  } catch (const net::DatabaseError& e) {
    return IsRetryableHttpStatus(e.HttpStatus);
  } catch (const net::AuthError&) {
    return false;
  } catch (const net::CancelledError&) {
    return false;
  } catch (...) {
    return true;  // net::NetworkError and anything unforeseen
  }
}

std::optional<CallRefusal> RefusalOf(std::exception_ptr error) {
  if (IsRetryableFailure(error)) return std::nullopt;
  // An empty error counts as not retryable, so it gets this far and has to be answered before the
  // rethrow, which needs a non-null pointer.
  if (!error) return CallRefusal{"UNKNOWN", "", "unknown error"};
  try {
    std::rethrow_exception(error);
  } catch (const net::FunctionsError& e) {
    return CallRefusal{std::string(net::StatusName(e.Code)), ReasonOf(e.Details), e.what()};
  } catch (const net::DatabaseError& e) {
    return CallRefusal{std::string(net::StatusName(net::CodeFromHttpStatus(e.HttpStatus))), "", e.what()};
  } catch (const net::AuthError& e) {
    return CallRefusal{"UNAUTHENTICATED", "", e.what()};
  } catch (const net::CancelledError& e) {
    return CallRefusal{"CANCELLED", "", e.what()};
  } catch (const std::exception& e) {
    return CallRefusal{"UNKNOWN", "", e.what()};
  } catch (...) {
    return CallRefusal{"UNKNOWN", "", "unknown error"};
  }
}

}  // namespace Orvane::Scripts::Common
