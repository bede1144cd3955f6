// Callable functions of the project: POST /functions/<name> with {"data": PARAMS} and the id
// token; the answer's "result", or its error as a FunctionsError.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/net/errors.hpp"
#include "platform/net/settings.hpp"

namespace net {

namespace detail {
struct Core;
}

class Functions {
 public:
  explicit Functions(detail::Core& core);  // by App only
  Functions(const Functions&) = delete;
  Functions& operator=(const Functions&) = delete;

  // Sends the calls to a local functions server ("host:port" or "http(s)://host:port") instead
  // of the configured server, for development. Throws std::invalid_argument for a bad address.
  void UseEmulator(const std::string& address);
  // The emulator in use, if any.
  std::optional<ServerAddress> Emulator() const;

  // Calls the function name with data (an object of parameters). done runs on the completion
  // thread with the function's result, or a FunctionsError (the function's own failure, or a
  // refusal of the call), NetworkError or AuthError. The call is not cancelled by anything but
  // the context's end.
  void Call(const std::string& name, nlohmann::json data, std::function<void(Outcome<nlohmann::json>)> done);

 private:
  detail::Core& _core;
  mutable std::mutex _mutex;
  std::optional<ServerAddress> _emulator;
};

}  // namespace net
