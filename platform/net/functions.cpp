// Callable function requests and the reading of their answers.
#include "platform/net/functions.hpp"

#include "platform/net/detail/core.hpp"
#include "platform/net/detail/paths.hpp"

namespace net {

namespace {

using nlohmann::json;

// Calls the backend's functions by name and turns each answer into an Outcome. Call checks the
// name, builds the request, points it at the emulator if one is set, and sends it through the
// core; the continuation reads the reply with ReadAnswer and passes the result on through the
// core's Complete. The emulator address is the state shared between threads here, and _mutex
// guards it.
bool IsFunctionName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The answer of a call: the result of a 200, else the error it carries.
Outcome<json> ReadAnswer(int status, const std::string& body) {
  // A body that is not JSON gives a discarded value instead of an exception; it fails the
  // is_object tests below, so the HTTP status alone decides the error.
  const json j = json::parse(body, nullptr, false);
  if (status == 200) {
    // A result of null is still a success, because the test is for the key and not for its value.
    if (j.is_object() && j.contains("result")) return Outcome<json>::Success(j["result"]);
    return Outcome<json>::Fail(FunctionsError(FunctionsErrorCode::Internal, "Response is not valid JSON object."));
  }
  FunctionsErrorCode code = CodeFromHttpStatus(status);
  std::string message;
  json details;
  if (j.is_object() && j.contains("error") && j["error"].is_object()) {
    const json& e = j["error"];
    if (e.contains("status") && e["status"].is_string()) {
      // The named status beats the HTTP one: a 400 naming "FAILED_PRECONDITION" gives
      // FailedPrecondition. A name outside the table becomes Internal, not the code of the HTTP
      // status.
      code = CodeFromStatus(e["status"].get<std::string>()).value_or(FunctionsErrorCode::Internal);
    }
    if (e.contains("message") && e["message"].is_string()) message = e["message"].get<std::string>();
    if (e.contains("details")) details = e["details"];
  } else if (j.is_object() && j.contains("error") && j["error"].is_string()) {
    message = j["error"].get<std::string>();
  }
  // Reached by a 204, for instance, or by an error whose status is "OK"; a failure must not carry
  // the Ok code.
  if (code == FunctionsErrorCode::Ok) code = FunctionsErrorCode::Unknown;  // a refusal that names success
  if (message.empty()) message = std::string(StatusName(code));
  return Outcome<json>::Fail(FunctionsError(code, std::move(message), std::move(details)));
}

}  // namespace

Functions::Functions(detail::Core& core) : _core(core) {}

void Functions::UseEmulator(const std::string& address) {
  const ServerAddress parsed = ServerAddress::Parse(address);
  std::lock_guard lock(_mutex);
  _emulator = parsed;
}

// Returns a copy made under the lock, so the caller can use it while another thread sets a new
// address.
std::optional<ServerAddress> Functions::Emulator() const {
  std::lock_guard lock(_mutex);
  return _emulator;
}

void Functions::Call(const std::string& name, json data, std::function<void(Outcome<json>)> done) {
  if (!IsFunctionName(name)) {
    const auto failure = Outcome<json>::Fail(FunctionsError(FunctionsErrorCode::InvalidArgument, "bad function name '" + name + "'"));
    // While the core is stopping, done runs right here on the calling thread; otherwise it goes
    // through Complete like the other results.
    if (_core.Stopping) return done(failure);
    _core.Complete([done = std::move(done), failure] { done(failure); });
    return;
  }
  detail::HttpRequest req = _core.ServerRequest("POST", "/functions/" + detail::EncodeComponent(name));
  if (const auto emulator = Emulator()) req.Where = detail::Origin::Of(*emulator);
  req.ContentType = "application/json";
  req.Locale = _core.Config.Locale;
  // Null arguments are sent as {"data":{}}. Bytes that are not valid UTF-8 are replaced, where the
  // default handler would make dump throw.
  req.Body = json{{"data", data.is_null() ? json::object() : std::move(data)}}.dump(-1, ' ', false, json::error_handler_t::replace);
  // The continuation holds this, so the Functions object must live until the answer has come.
  _core.SendAuthorized(std::move(req), [this, done = std::move(done)](std::exception_ptr error, detail::HttpResponse res) {
    const Outcome<json> out = error ? Outcome<json>::Failure(error) : ReadAnswer(res.Status, res.Body);
    // Must stay ahead of the Stopping check, which would otherwise swallow the cancellation and
    // leave the caller without an end to its call.
    if (out.IsCancelled()) return done(out);
    if (_core.Stopping) return;
    _core.Complete([done, out] { done(out); });
  });
}

}  // namespace net
