// Names of the canonical function statuses and the text of failures.
#include "platform/net/errors.hpp"

#include <array>
#include <utility>

namespace net {

namespace {

// Translates between function status codes, their wire names and HTTP statuses, and turns a caught
// failure into text. This table serves both directions: StatusName searches it by code and
// CodeFromStatus by name. The size must match the number of rows, because a spare row would be
// filled with Ok and an empty name, and an empty status would then read as success.
constexpr std::array<std::pair<FunctionsErrorCode, std::string_view>, 17> kNames{{
    {FunctionsErrorCode::Ok, "OK"},
    {FunctionsErrorCode::Cancelled, "CANCELLED"},
    {FunctionsErrorCode::Unknown, "UNKNOWN"},
    {FunctionsErrorCode::InvalidArgument, "INVALID_ARGUMENT"},
    {FunctionsErrorCode::DeadlineExceeded, "DEADLINE_EXCEEDED"},
    {FunctionsErrorCode::NotFound, "NOT_FOUND"},
    {FunctionsErrorCode::AlreadyExists, "ALREADY_EXISTS"},
    {FunctionsErrorCode::PermissionDenied, "PERMISSION_DENIED"},
    {FunctionsErrorCode::ResourceExhausted, "RESOURCE_EXHAUSTED"},
    {FunctionsErrorCode::FailedPrecondition, "FAILED_PRECONDITION"},
    {FunctionsErrorCode::Aborted, "ABORTED"},
    {FunctionsErrorCode::OutOfRange, "OUT_OF_RANGE"},
    {FunctionsErrorCode::Unimplemented, "UNIMPLEMENTED"},
    {FunctionsErrorCode::Internal, "INTERNAL"},
    {FunctionsErrorCode::Unavailable, "UNAVAILABLE"},
    {FunctionsErrorCode::DataLoss, "DATA_LOSS"},
    {FunctionsErrorCode::Unauthenticated, "UNAUTHENTICATED"},
}};

}  // namespace

// The view points to a string literal, so it stays valid for the whole run. A code without a row
// in the table reads as "UNKNOWN".
std::string_view StatusName(FunctionsErrorCode code) {
  for (const auto& [c, name] : kNames) {
    if (c == code) return name;
  }
  return "UNKNOWN";
}

// The match is exact and case-sensitive: "NOT_FOUND" is found, "not_found" gives nothing, and the
// caller picks the fallback.
std::optional<FunctionsErrorCode> CodeFromStatus(std::string_view status) {
  for (const auto& [c, name] : kNames) {
    if (name == status) return c;
  }
  return std::nullopt;
}

FunctionsErrorCode CodeFromHttpStatus(int httpStatus) {
  switch (httpStatus) {
    case 200: return FunctionsErrorCode::Ok;
    case 400: return FunctionsErrorCode::InvalidArgument;
    case 401: return FunctionsErrorCode::Unauthenticated;
    case 403: return FunctionsErrorCode::PermissionDenied;
    case 404: return FunctionsErrorCode::NotFound;
    case 409: return FunctionsErrorCode::Aborted;
    case 429: return FunctionsErrorCode::ResourceExhausted;
    case 499: return FunctionsErrorCode::Cancelled;
    case 500: return FunctionsErrorCode::Internal;
    case 501: return FunctionsErrorCode::Unimplemented;
    case 503: return FunctionsErrorCode::Unavailable;
    case 504: return FunctionsErrorCode::DeadlineExceeded;
    // Other 2xx answers count as success, so 204 gives Ok, while 302 or 418 gives Unknown.
    default: return httpStatus >= 200 && httpStatus < 300 ? FunctionsErrorCode::Ok : FunctionsErrorCode::Unknown;
  }
}

std::string ErrorText(const std::exception_ptr& error) {
  // Rethrowing a null pointer is undefined, so no error has to be answered first, with an empty
  // text.
  if (!error) return {};
  try {
    // An exception_ptr can't be looked into directly; throwing it again and catching it here is
    // the way to reach what().
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown failure";
  }
}

}  // namespace net
