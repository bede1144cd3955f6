// Hands a JSON answer of the backend to a stream's observer as a record.
#pragma once

#include <exception>
#include <string>

#include "platform/net/errors.hpp"
#include "platform/record/record.hpp"
#include "platform/rx/observable.hpp"

namespace Orvane::Scripts::Common::detail {

// Reads text as T and yields it to observer; a failed text, or one that does not read as T, ends
// the stream with that error instead. True when the value was yielded (completing is the caller's).
template <class T>
bool YieldParsed(const rx::Observer<T>& observer, const net::Outcome<std::string>& text) {
  if (!text.Ok()) {
    observer.OnError(text.Error());
    return false;
  }
  T value{};
  try {
    rec::Parse(text.Value(), value);
  } catch (...) {
    observer.OnError(std::current_exception());
    return false;
  }
  observer.OnNext(value);
  return true;
}

}  // namespace Orvane::Scripts::Common::detail
