// Database references, whole-node requests and the value listener with its reconnection.
#include "platform/net/database.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>

#include "platform/net/auth.hpp"
#include "platform/net/context.hpp"
#include "platform/net/detail/core.hpp"
#include "platform/net/detail/paths.hpp"

namespace net {

namespace {

using nlohmann::json;

// The sentence of a database refusal ({"error": "..."}), or the HTTP status.
std::string RefusalText(int status, const std::string& body) {
  // With exceptions off, a body that is not JSON gives a discarded value, which is no object, and
  // the status text is used.
  const json j = json::parse(body, nullptr, false);
  if (j.is_object() && j.contains("error")) {
    // Both forms are read: {"error":"x"} and {"error":{"message":"x"}} each give "x".
    const json& e = j["error"];
    if (e.is_string()) return e.get<std::string>();
    if (e.is_object() && e.contains("message") && e["message"].is_string()) return e["message"].get<std::string>();
  }
  return "the database answered HTTP " + std::to_string(status);
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The pointer must not be null. The code is written only when the result is true.
bool IsAuthError(const std::exception_ptr& e, std::string* code = nullptr) {
  try {
    std::rethrow_exception(e);
  } catch (const AuthError& a) {
    if (code) *code = a.Code;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

namespace detail {

// The state of one value listener, shared by its handle, its event stream and its timer.
class ListenState : public std::enable_shared_from_this<ListenState> {
 public:
  ListenState(Core& core, HttpRequest request, std::string what, ValueCallback callback)
      : _core(core), _request(std::move(request)), _what(std::move(what)), _callback(std::move(callback)) {
    _random.seed(std::random_device{}());
  }

  // Opens a stream, with a freshly refreshed token when forceToken is set.
  void Start(bool forceToken) {
    std::uint64_t generation;
    {
      std::lock_guard lock(_mutex);
      if (_ended) return;
      // The new number makes callbacks of earlier attempts stale: each carries the number it was
      // started with and is dropped when the two differ.
      generation = ++_generation;
      CloseStream();
    }
    std::weak_ptr<ListenState> weak = weak_from_this();
    // Called without the lock, because the answer may come at once on this thread and Connect
    // takes the same mutex.
    _core.SignIn->AcquireToken(forceToken, [weak, generation, forceToken](Outcome<std::string> token) {
      if (auto self = weak.lock()) self->Connect(generation, std::move(token), forceToken);
    });
  }

  void Remove() {
    // Set before the lock is taken, so values already queued for the completion thread are dropped
    // even while another thread holds the mutex.
    _removed = true;
    std::lock_guard lock(_mutex);
    _ended = true;
    // A token, stream event or timer still on its way now fails the generation check and cannot
    // revive the listener.
    ++_generation;
    CloseStream();
    if (_timer) _timer->Cancel();
    _timer.reset();
  }

  bool Active() const { return !_removed && !_ended; }

 private:
  void Connect(std::uint64_t generation, Outcome<std::string> token, bool forced) {
    // A copy, since the token changes between attempts while the stored request stays without one.
    HttpRequest req = _request;
    if (token.Ok()) {
      req.Bearer = token.Value();
    } else {
      std::string code;
      if (token.IsCancelled()) return;
      // Only a missing user lets the request go out without a token; other token failures are
      // reported once and retried.
      if (!IsAuthError(token.Error(), &code) || code != "NOT_SIGNED_IN") {
        // The token could not be had (the refresh failed): try again later.
        ReportOnce(token.ErrorMessage());
        return RetryLater(generation);
      }
      // Nobody signed in: the server decides what an anonymous listener may read.
    }
    // The handlers hold weak references. A strong one would form a cycle through _stream and keep
    // the listener alive after its handle is gone.
    std::weak_ptr<ListenState> weak = weak_from_this();
    detail::StreamHandlers handlers;
    handlers.OnRefused = [weak, generation](int status, std::string body) {
      if (auto self = weak.lock()) self->OnRefused(generation, status, body);
    };
    handlers.OnEvent = [weak, generation](std::string name, std::string data) {
      if (auto self = weak.lock()) self->OnEvent(generation, name, data);
    };
    handlers.OnClosed = [weak, generation](std::string why) {
      if (auto self = weak.lock()) self->OnClosed(generation, why);
    };
    std::lock_guard lock(_mutex);
    // The token may arrive after Remove or after a newer Start, and then no stream may be opened.
    if (_ended || generation != _generation) return;
    _forced = forced;
    _stream = _core.Http.Listen(std::move(req), std::move(handlers));
  }

  void OnEvent(std::uint64_t generation, const std::string& name, const std::string& data) {
    std::unique_lock lock(_mutex);
    if (_ended || generation != _generation) return;
    if (name == "put" || name == "patch") {
      const json j = json::parse(data, nullptr, false);
      if (!j.is_object() || !j.contains("path") || !j["path"].is_string() || !j.contains("data")) {
        spdlog::warn("listener {}: ignored an unreadable {} event", _what, name);
        return;
      }
      // The event is folded into the value kept so far, so the callback receives the whole node
      // and not just the change.
      Fold(_value, j["path"].get<std::string>(), j["data"], name == "patch");
      // Only readable data resets the back-off. A server that accepts the stream and closes it
      // without data still meets growing delays.
      _failures = 0;
      _reported = false;
      ValueEvent event{_value, std::nullopt};
      lock.unlock();
      Deliver(std::move(event));
    } else if (name == "cancel") {
      const json j = json::parse(data, nullptr, false);
      const std::string why = j.is_string() ? j.get<std::string>() : "permission denied";
      // A cancel is final: no retry follows, and the callback gets one last event with a null
      // value and the reason.
      _ended = true;
      CloseStream();
      lock.unlock();
      spdlog::warn("listener {}: the server cancelled it ({})", _what, why);
      Deliver(ValueEvent{nullptr, "the server cancelled the listener: " + why});
    } else if (name == "auth_revoked") {
      // The id token expired on the server's clock: a fresh token, and listen anew at once.
      lock.unlock();
      // The lock had to be released first, as Start takes it again.
      Start(true);
    }
    // keep-alive and unknown events only show the connection is alive.
  }

  void OnRefused(std::uint64_t generation, int status, const std::string& body) {
    std::unique_lock lock(_mutex);
    if (_ended || generation != _generation) return;
    const std::string text = RefusalText(status, body);
    const bool forced = _forced;
    _stream.reset();
    lock.unlock();
    // The first 401 leads to one forced token refresh. If the fresh token is refused too, _forced
    // is true and the code falls through to the report and the delayed retry, which starts
    // unforced again.
    if (status == 401 && !forced) return Start(true);
    // These answers would not change by asking again, so the listener ends. Others, such as 503,
    // are retried with a delay.
    if (status == 400 || status == 403 || status == 404) {
      {
        std::lock_guard again(_mutex);
        // The lock was released in between, so a Remove or a new Start may have overtaken this
        // refusal.
        if (generation != _generation) return;
        _ended = true;
      }
      spdlog::warn("listener {}: refused ({}); it stops", _what, text);
      return Deliver(ValueEvent{nullptr, text});
    }
    if (status == 401) ReportOnce(text);
    RetryLater(generation);
  }

  void OnClosed(std::uint64_t generation, const std::string& why) {
    {
      std::lock_guard lock(_mutex);
      if (_ended || generation != _generation) return;
      _stream.reset();
    }
    spdlog::warn("listener {}: {}; listening again", _what, why);
    RetryLater(generation);
  }

  // Waits ReconnectDelay, doubled for every failure in a row up to MaxReconnectDelay (with a
  // little jitter, so that many clients do not come back at the same instant), then starts.
  void RetryLater(std::uint64_t generation) {
    std::lock_guard lock(_mutex);
    if (_ended || generation != _generation) return;
    const auto& cfg = _core.Config;
    double delay = static_cast<double>(cfg.ReconnectDelay.count());
    // With a delay of 1000 ms and a maximum of 30000 ms, three earlier failures give 8000; five
    // give 32000, which the next line cuts to 30000. The jitter comes after the cut, so the wait
    // can reach 36000.
    for (int i = 0; i < _failures && delay < static_cast<double>(cfg.MaxReconnectDelay.count()); ++i) delay *= 2;
    delay = std::min(delay, static_cast<double>(cfg.MaxReconnectDelay.count()));
    delay *= std::uniform_real_distribution<double>(0.8, 1.2)(_random);
    ++_failures;
    // Retires the failed attempt and ties the timer to this retry; a Remove or Start before it
    // fires changes the number and the timer does nothing.
    const std::uint64_t next = ++_generation;
    std::weak_ptr<ListenState> weak = weak_from_this();
    _timer = _core.Http.After(std::chrono::milliseconds(static_cast<long long>(delay)), [weak, next] {
      auto self = weak.lock();
      if (!self) return;
      {
        std::lock_guard lock(self->_mutex);
        if (self->_ended || next != self->_generation) return;
      }
      self->Start(false);
    });
  }

  // A failure the listener should hear of once, not at every retry.
  void ReportOnce(const std::string& text) {
    {
      std::lock_guard lock(_mutex);
      // The flag is cleared by the next readable value, so a later outage is reported again.
      if (_reported || _ended) return;
      _reported = true;
    }
    spdlog::warn("listener {}: {}", _what, text);
    Deliver(ValueEvent{nullptr, text});
  }

  void Deliver(ValueEvent event) {
    if (_core.Stopping) return;
    // The task holds a strong reference, so the state lives until the callback has run.
    _core.Complete([self = shared_from_this(), event = std::move(event)] {
      // Tests _removed and not _ended, because the final error of a cancelled or refused listener
      // is delivered after it has ended.
      if (!self->_removed) self->_callback(event);
    });
  }

  void CloseStream() {
    if (_stream) _stream->Close();
    _stream.reset();
  }

  Core& _core;
  const HttpRequest _request;
  const std::string _what;
  const ValueCallback _callback;
  std::atomic<bool> _removed{false};
  std::mutex _mutex;  // guards what follows
  bool _ended = false;
  std::uint64_t _generation = 0;  // the attempt that may still report; older ones are ignored
  std::shared_ptr<EventStream> _stream;
  std::shared_ptr<Timer> _timer;
  int _failures = 0;
  // Whether the current stream was opened with a forcibly refreshed token.
  bool _forced = false;
  bool _reported = false;
  // Kept across reconnects; null until the first data arrives.
  json _value;
  std::minstd_rand _random;
};

}  // namespace detail

ValueListener::ValueListener(ValueListener&& other) noexcept : _state(std::move(other._state)) {}

ValueListener& ValueListener::operator=(ValueListener&& other) noexcept {
  if (this != &other) {
    // The listener held so far is stopped first; otherwise its stream would lose its handle
    // without being closed.
    Remove();
    _state = std::move(other._state);
  }
  return *this;
}

ValueListener::~ValueListener() { Remove(); }

// Harmless on an empty or moved-from handle, and when called twice. It does not wait for a
// callback that is already running.
void ValueListener::Remove() {
  if (_state) _state->Remove();
  _state.reset();
}

bool ValueListener::IsActive() const { return _state && _state->Active(); }

Database::Database(Context& context, std::string url) : _context(context), _core(context.Core()), _url(std::move(url)) {
  const detail::Url u = detail::ParseUrl(_url);
  const std::string host = Lower(u.Host);
  const std::string domain = Lower(_core.Config.DatabaseDomain);
  // The dot matters: with domain "db.local", "demo.db.local" matches but "mydb.local" does not.
  _viaServer = host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
  // Without a namespace in the address the first host label serves: "demo-default.db.local" gives
  // "demo-default". A host without a dot is used whole.
  _namespace = !u.Namespace.empty() ? u.Namespace : host.substr(0, host.find('.'));
  _hostHeader = u.Host + (u.ExplicitPort ? ":" + std::to_string(u.Port) : "");
  _baseUrl = u.Scheme + "://" + _hostHeader;
  _host = u.Host;
  _port = u.Port;
  _tls = u.Scheme == "https";
}

DatabaseReference Database::GetReference(std::string_view path) {
  // The handle shares ownership of the context, which must itself be held by a shared_ptr; the
  // reference then keeps the database alive.
  return DatabaseReference(std::shared_ptr<Database>(_context.shared_from_this(), this), detail::NormalisePath(path));
}

DatabaseReference DatabaseReference::Child(std::string_view path) const {
  const std::string more = detail::NormalisePath(path);
  if (more.empty()) return *this;
  // The root has an empty path, so no slash is put in front: "" and "b" give "b", "a" and "b" give
  // "a/b".
  return DatabaseReference(_database, _path.empty() ? more : _path + "/" + more);
}

std::string DatabaseReference::Url() const {
  if (!_database) return {};
  return _database->_baseUrl + "/" + _path;
}

detail::HttpRequest Database::NodeRequest(const std::string& path) const {
  detail::HttpRequest r;
  // Hosts under the configured domain are reached through the configured server, while the Host
  // header and the ns parameter still name the database.
  r.Where = _viaServer ? _core.Server : detail::Origin{_tls, _host, _port};
  r.HostHeader = _hostHeader;
  // For the root of "demo-default" this gives "/.json?ns=demo-default".
  r.Target = (path.empty() ? std::string("/") : detail::EncodePath(path)) + ".json?ns=" + detail::EncodeComponent(_namespace);
  r.Timeout = _core.Config.RequestTimeout;
  return r;
}

ValueListener DatabaseReference::AddValueListener(ValueCallback callback) const {
  if (!_database) throw std::logic_error("AddValueListener on an empty database reference");
  const Database& db = *_database;
  auto state = std::make_shared<detail::ListenState>(db._core, db.NodeRequest(_path), db._namespace + "/" + _path,
                                                     std::move(callback));
  // Start needs weak_from_this, so it can run only once a shared_ptr owns the state.
  state->Start(false);
  return ValueListener(std::move(state));
}

void DatabaseReference::Request(const char* method, std::string body,
                                std::function<void(Outcome<nlohmann::json>)> done) const {
  if (!_database) throw std::logic_error("a request on an empty database reference");
  const Database& db = *_database;
  detail::Core& core = db._core;
  detail::HttpRequest req = db.NodeRequest(_path);
  req.Method = method;
  // An empty string means no body. A JSON null is sent as the text "null", so it is not mistaken
  // for one.
  if (!body.empty()) {
    req.Body = std::move(body);
    req.ContentType = "application/json";
  }
  const std::string what = db._namespace + "/" + _path;
  core.SendAuthorized(std::move(req), [&core, what, method = std::string(method), done = std::move(done)](
                                          std::exception_ptr error, detail::HttpResponse res) {
    Outcome<json> out = Outcome<json>::Fail(NetworkError("no answer"));
    if (error) {
      out = Outcome<json>::Failure(error);
    } else if (res.Status == 200) {
      // A body of "null" is a success holding JSON null; only text that cannot be parsed becomes
      // an error.
      json value = json::parse(res.Body, nullptr, false);
      out = value.is_discarded() ? Outcome<json>::Fail(DatabaseError(200, "the database's answer is not JSON"))
                                 : Outcome<json>::Success(std::move(value));
    } else {
      out = Outcome<json>::Fail(DatabaseError(res.Status, RefusalText(res.Status, res.Body)));
    }
    if (!out.Ok() && !out.IsCancelled()) spdlog::warn("{} of {} failed: {}", method, what, out.ErrorMessage());
    if (!done) return;
    if (out.IsCancelled()) return done(out);  // the context has stopped: no completion thread
    // Once the context is stopping, the result is dropped and done is not called.
    if (!core.Stopping) core.Complete([done, out] { done(out); });
  });
}

void DatabaseReference::SetValue(nlohmann::json value, std::function<void(Outcome<nlohmann::json>)> done) const {
  // Invalid UTF-8 in a string is replaced by the Unicode replacement character; by default dump
  // would throw.
  Request("PUT", value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), std::move(done));
}

void DatabaseReference::GetValue(std::function<void(Outcome<nlohmann::json>)> done) const {
  Request("GET", std::string(), std::move(done));
}

void DatabaseReference::RemoveValue(std::function<void(Outcome<nlohmann::json>)> done) const {
  Request("DELETE", std::string(), std::move(done));
}

}  // namespace net
