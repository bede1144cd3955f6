// Failures of the backend client, and the outcome of one asynchronous operation.
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace net {

// The base of every failure reported by this library.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The server could not be reached, the connection broke or an answer did not come in time.
struct NetworkError : Error {
  using Error::Error;
};

// The operation was abandoned before it ended (the client shut down).
struct CancelledError : Error {
  CancelledError() : Error("the operation was cancelled") {}
};

// A database request refused by the server; what() is the server's sentence.
struct DatabaseError : Error {
  DatabaseError(int httpStatus, std::string message) : Error(std::move(message)), HttpStatus(httpStatus) {}
  int HttpStatus;
};

// Sign-in or token refresh refused. Code is the server's name for it ("INVALID_REFRESH_TOKEN"...)
// or "NOT_SIGNED_IN" when there is no user to get a token for.
struct AuthError : Error {
  AuthError(std::string code, std::string message) : Error(std::move(message)), Code(std::move(code)) {}
  std::string Code;
};

// The canonical status of a failed callable function.
enum class FunctionsErrorCode {
  Ok,
  Cancelled,
  Unknown,
  InvalidArgument,
  DeadlineExceeded,
  NotFound,
  AlreadyExists,
  PermissionDenied,
  ResourceExhausted,
  FailedPrecondition,
  Aborted,
  OutOfRange,
  Unimplemented,
  Internal,
  Unavailable,
  DataLoss,
  Unauthenticated,
};

// "INVALID_ARGUMENT" for InvalidArgument, and so on.
std::string_view StatusName(FunctionsErrorCode code);
// The code named by status; nothing for a name outside the list.
std::optional<FunctionsErrorCode> CodeFromStatus(std::string_view status);
// The code that an HTTP status stands for when the answer names none.
FunctionsErrorCode CodeFromHttpStatus(int httpStatus);

// A callable function answered with its error: a canonical code and the function's message.
struct FunctionsError : Error {
  FunctionsError(FunctionsErrorCode code, std::string message, nlohmann::json details = nullptr)
      : Error(std::move(message)), Code(code), Details(std::move(details)) {}
  FunctionsErrorCode Code;
  nlohmann::json Details;
};

// The text of a failure (what() of a std::exception, else a fixed sentence).
std::string ErrorText(const std::exception_ptr& error);

// Payload of operations that give nothing back.
struct Empty {};

// The end of one asynchronous operation: a value or a failure.
template <class T>
class Outcome {
 public:
  static Outcome Success(T value) {
    Outcome o;
    o._value.emplace(std::move(value));
    return o;
  }
  static Outcome Failure(std::exception_ptr error) {
    Outcome o;
    o._error = std::move(error);
    return o;
  }
  template <class E>
  static Outcome Fail(E error) {
    return Failure(std::make_exception_ptr(std::move(error)));
  }

  bool Ok() const { return _value.has_value(); }
  // The value; rethrows the failure when there is none.
  const T& Value() const {
    if (!_value) std::rethrow_exception(_error);
    return *_value;
  }
  T& Value() {
    if (!_value) std::rethrow_exception(_error);
    return *_value;
  }
  const std::exception_ptr& Error() const { return _error; }
  std::string ErrorMessage() const { return _error ? ErrorText(_error) : std::string(); }
  // True when the failure is a CancelledError.
  bool IsCancelled() const {
    if (!_error) return false;
    try {
      std::rethrow_exception(_error);
    } catch (const CancelledError&) {
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  Outcome() = default;
  std::optional<T> _value;
  std::exception_ptr _error;
};

}  // namespace net
