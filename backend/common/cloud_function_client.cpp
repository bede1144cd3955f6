// Calling the default application's remote functions and logging their failures.
#include "backend/common/cloud_function_client.hpp"

#include <spdlog/spdlog.h>

#include <memory>

#include "platform/net/context.hpp"
#include "platform/net/functions.hpp"

namespace Orvane::Scripts::Common {

// Sends a named function call through the default application and turns the outcome into text for
// a callback or a future. Parameters are packed into one JSON object, and the answer passes
// through a completion lambda that logs failures before handing them on. Request wraps the same
// path in a promise, so a failure is rethrown by the future's get().
void CloudFunctionClient::Call(const std::string& path, const Parameters& parameters,
                               std::function<void(net::Outcome<std::string>)> done) {
  auto functions = net::Context::Default()->DefaultApp()->GetFunctions();
  if (UseEmulator) {
    try {
      functions->UseEmulator(EmulatedHost);
    } catch (const std::exception& e) {
      spdlog::error("CloudFunctionClient: bad EmulatedHost '{}': {}", EmulatedHost, e.what());
    }
  }
  nlohmann::json data = nlohmann::json::object();
  for (const auto& [name, value] : parameters) data[name] = value;
  functions->Call(path, std::move(data), [path, done = std::move(done)](net::Outcome<nlohmann::json> result) {
    if (!result.Ok()) {
      // Rethrowing is how the stored exception's type is recovered, so that a FunctionsError can
      // also log its status code.
      try {
        std::rethrow_exception(result.Error());
      } catch (const net::FunctionsError& e) {
        spdlog::error("{} failed with the code {}", path, net::StatusName(e.Code));
        spdlog::error("{} failed: {}", path, e.what());
      } catch (const std::exception& e) {
        spdlog::error("{} failed: {}", path, e.what());
      }
      return done(net::Outcome<std::string>::Failure(result.Error()));
    }
    const nlohmann::json& value = result.Value();
    // A string answer goes out without JSON quotes, while {"a": 1} becomes {"a":1}. Invalid UTF-8
    // is replaced because dump would otherwise throw.
    done(net::Outcome<std::string>::Success(
        value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  });
}

std::future<std::string> CloudFunctionClient::Request(const std::string& path, const Parameters& parameters) {
  // std::function needs a copyable callable and a promise can only be moved, hence the shared
  // pointer.
  auto promise = std::make_shared<std::promise<std::string>>();
  std::future<std::string> future = promise->get_future();
  Call(path, parameters, [promise](net::Outcome<std::string> text) {
    if (text.Ok()) {
      promise->set_value(text.Value());
    } else {
      promise->set_exception(text.Error());
    }
  });
  return future;
}

}  // namespace Orvane::Scripts::Common
