// Remote function calls of the default backend application as streams of one typed result.
//
// A stream from Request<T> does nothing until it is subscribed; each subscription calls the
// function once, yields the answer read as T (keys matched without regard to letter case, other
// keys ignored) and completes, or ends with an error: the function's own error (its message),
// any other failure of the call, or the reading error. Results arrive on the backend client's
// completion thread. Unsubscribing does not cancel a call that is under way.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/common/parsed_text.hpp"
#include "platform/net/errors.hpp"
#include "platform/rx/observable.hpp"

namespace Orvane::Scripts::Common {

class CloudFunctionClient {
 public:
  CloudFunctionClient() = delete;

  // Parameter name -> value (strings, integers, booleans, or null).
  using Parameters = std::map<std::string, nlohmann::json>;

  // Development settings: send the calls to a local functions server at EmulatedHost
  // ("host:port"). Set them at start-up, before any call.
  static inline bool UseEmulator = false;
  static inline std::string EmulatedHost = "127.0.0.1:5001";

  // Calls the function path with parameters; the future gets the result as JSON text, or the
  // failure (net::FunctionsError for the function's own error).
  static std::future<std::string> Request(const std::string& path, const Parameters& parameters);

  // The typed form every caller uses.
  template <class T>
  static rx::Observable<T> Request(const std::string& path, Parameters parameters) {
    return rx::Create<T>([path, parameters](rx::Observer<T> observer) {
      Call(path, parameters, [observer](net::Outcome<std::string> text) {
        if (detail::YieldParsed(observer, text)) observer.OnCompleted();
      });
      return rx::Subscription();
    });
  }

 private:
  // One call; done gets the result data as JSON text (a function that answers a text gives that
  // text itself) on the completion thread. Errors are logged here.
  static void Call(const std::string& path, const Parameters& parameters,
                   std::function<void(net::Outcome<std::string>)> done);
};

}  // namespace Orvane::Scripts::Common
