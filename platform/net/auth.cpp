// Anonymous sign-up, token refresh and the remembered user. Tokens are never logged.
#include "platform/net/auth.hpp"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "platform/net/detail/core.hpp"
#include "platform/net/detail/paths.hpp"
#include "platform/net/detail/user_store.hpp"

namespace net {

namespace {

using nlohmann::json;

// The server's name for a refused sign-in or refresh ({"error": {"message": NAME}}).
std::string AuthErrorName(const std::string& body) {
  // Parsing without exceptions turns a malformed body into a value that is no object, so the
  // result is an empty name and the callers fall back to the HTTP status.
  const json j = json::parse(body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_object()) {
    const json& e = j["error"];
    if (e.contains("message") && e["message"].is_string()) return e["message"].get<std::string>();
    if (e.contains("status") && e["status"].is_string()) return e["status"].get<std::string>();
  }
  return {};
}

// Reads strings and integers alike, so "3600" and 3600 give the same text. A missing key or
// another type gives an empty text, which callers treat as absent.
std::string Field(const json& j, const char* key) {
  if (!j.is_object() || !j.contains(key)) return {};
  const json& v = j[key];
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  return {};
}

// Reads a lifetime in whole seconds and falls back to an hour for whatever it cannot use: "1800"
// gives 1800, while "", "0", "-5" and "12.5" give 3600.
std::chrono::seconds Lifetime(const std::string& text) {
  long long seconds = 0;
  for (char c : text) {
    // The size test runs before the next digit is added, so the value cannot pass 1,000,000,009
    // and the multiplication cannot overflow.
    if (c < '0' || c > '9' || seconds > 100000000) return std::chrono::seconds(3600);
    seconds = seconds * 10 + (c - '0');
  }
  return std::chrono::seconds(seconds > 0 ? seconds : 3600);
}

// Names the server uses for a refresh token that will never work again.
bool IsDeadRefreshToken(const std::string& name) {
  return name == "INVALID_REFRESH_TOKEN" || name == "TOKEN_EXPIRED" || name == "USER_DISABLED" ||
         name == "USER_NOT_FOUND" || name == "MISSING_REFRESH_TOKEN";
}

}  // namespace

Auth::Auth(detail::Core& core) : _core(core), _file(core.Config.ResolvedUserFile()) {
  if (auto stored = detail::LoadUser(_file, core.Config.ProjectId)) {
    // The id token comes with the first refresh; the user is signed in from here on.
    _session = Session{User{stored->Uid, true}, stored->RefreshToken, std::string(), {}};
    spdlog::info("found the remembered user {}", stored->Uid);
  }
}

std::optional<User> Auth::CurrentUser() const {
  std::lock_guard lock(_mutex);
  if (!_session) return std::nullopt;
  return _session->Who;
}

// The margin is capped at half the lifetime. With a configured margin of 300 s, a 3600 s token is
// renewed after 3300 s and a 60 s token after 30 s; without the cap the latter would be due before
// it was issued, and every call would refresh.
std::chrono::system_clock::time_point Auth::RefreshTime(std::chrono::seconds lifetime) const {
  const std::chrono::seconds margin = std::min(_core.Config.TokenRefreshMargin, lifetime / 2);
  return _core.Config.CurrentTime() + lifetime - margin;
}

// A signed-in user is answered without a request. Otherwise the caller joins the waiters, and only
// the first of them sends the sign-up, so simultaneous callers share one new account.
void Auth::SignInAnonymously(std::function<void(Outcome<User>)> done) {
  if (_core.Stopping) return done(Outcome<User>::Fail(CancelledError()));
  std::unique_lock lock(_mutex);
  if (_session) {
    const User who = _session->Who;
    lock.unlock();
    _core.Complete([done = std::move(done), who] { done(Outcome<User>::Success(who)); });
    return;
  }
  _signInWaiters.push_back(std::move(done));
  if (_signingIn) return;
  _signingIn = true;
  // The lock is released before sending because the answer's handler, OnSignedUp(), takes the same
  // mutex.
  lock.unlock();
  detail::HttpRequest req = _core.ServerRequest("POST", "/v1/accounts:signUp");
  req.ContentType = "application/json";
  req.Body = R"({"returnSecureToken":true})";
  _core.Http.Send(std::move(req), [this](std::exception_ptr error, detail::HttpResponse res) {
    OnSignedUp(error, res.Status, res.Body);
  });
}

void Auth::OnSignedUp(std::exception_ptr error, int status, const std::string& body) {
  std::optional<Session> made;
  if (!error && status == 200) {
    const json j = json::parse(body, nullptr, false);
    Session s{User{Field(j, "localId"), true}, Field(j, "refreshToken"), Field(j, "idToken"), {}};
    // A 200 answer without a user id or either token counts as a failure, so a session is never
    // made from half an answer.
    if (s.Who.UserId.empty() || s.RefreshToken.empty() || s.IdToken.empty()) {
      error = std::make_exception_ptr(AuthError("BAD_ANSWER", "the sign-in answer lacks the user or its tokens"));
    } else {
      s.RefreshAt = RefreshTime(Lifetime(Field(j, "expiresIn")));
      made = std::move(s);
    }
  } else if (!error) {
    // A refusal with no readable name is named after its status: 503 becomes "HTTP_503". A
    // transport error skips this branch and reaches the waiters unchanged.
    const std::string name = AuthErrorName(body);
    error = std::make_exception_ptr(
        AuthError(name.empty() ? "HTTP_" + std::to_string(status) : name,
                  "the server refused the sign-in (" + (name.empty() ? "HTTP " + std::to_string(status) : name) + ")"));
  }
  std::vector<SignInWaiter> waiters;
  {
    // Clearing the flag and taking the waiters under one lock means a caller is either in this
    // batch or starts a new request; none is left waiting.
    std::lock_guard lock(_mutex);
    _signingIn = false;
    waiters.swap(_signInWaiters);
    if (made) {
      _session = made;
      // The new generation marks a refresh begun for an earlier session as stale.
      ++_generation;
    }
  }
  if (made) {
    // Only the refresh token is stored with the user; the id token is fetched again after a
    // restart.
    detail::SaveUser(_file, detail::StoredUser{_core.Config.ProjectId, made->Who.UserId, made->RefreshToken});
    spdlog::info("signed in anonymously as {}", made->Who.UserId);
    NotifyState();
  }
  const Outcome<User> result = made ? Outcome<User>::Success(made->Who) : Outcome<User>::Failure(error);
  for (auto& w : waiters) {
    _core.Complete([w = std::move(w), result] { w(result); });
  }
}

void Auth::SignOut() {
  bool had = false;
  {
    std::lock_guard lock(_mutex);
    had = _session.has_value();
    _session.reset();
    // A refresh still running now belongs to an old generation, so OnRefreshed() drops its answer
    // and its waiters ask again, which fails with NOT_SIGNED_IN if nobody has signed in since.
    ++_generation;
  }
  detail::ForgetUser(_file);
  if (had) NotifyState();
}

// AcquireToken() may answer inside the call, on the caller's thread; this wrapper passes the
// answer through the core's Complete() instead.
void Auth::GetIdToken(bool forceRefresh, std::function<void(Outcome<std::string>)> done) {
  AcquireToken(forceRefresh, [this, done = std::move(done)](Outcome<std::string> token) {
    if (_core.Stopping) return;
    _core.Complete([done, token] { done(token); });
  });
}

// Calls done either before returning or later from OnRefreshed(), and in both cases without
// holding the mutex, so done may call back into this class.
void Auth::AcquireToken(bool forceRefresh, std::function<void(Outcome<std::string>)> done) {
  if (_core.Stopping) return done(Outcome<std::string>::Fail(CancelledError()));
  std::unique_lock lock(_mutex);
  if (!_session) {
    lock.unlock();
    return done(Outcome<std::string>::Fail(AuthError("NOT_SIGNED_IN", "nobody is signed in")));
  }
  // A remembered user starts with an empty id token, so the first request after a restart falls
  // through to a refresh.
  if (!forceRefresh && !_session->IdToken.empty() && _core.Config.CurrentTime() < _session->RefreshAt) {
    const std::string token = _session->IdToken;
    lock.unlock();
    return done(Outcome<std::string>::Success(token));
  }
  _tokenWaiters.push_back(std::move(done));
  if (_refreshing) return;  // the refresh under way answers every waiter
  _refreshing = true;
  // Generation and refresh token are read under the same lock, so they belong to the same session.
  const std::uint64_t generation = _generation;
  std::string refreshToken = _session->RefreshToken;
  lock.unlock();
  StartRefresh(generation, std::move(refreshToken));
}

void Auth::StartRefresh(std::uint64_t generation, std::string refreshToken) {
  detail::HttpRequest req = _core.ServerRequest("POST", "/v1/token");
  req.ContentType = "application/x-www-form-urlencoded";
  // The token is encoded because characters such as & or + would change the meaning of a form
  // body.
  req.Body = "grant_type=refresh_token&refresh_token=" + detail::EncodeComponent(refreshToken);
  _core.Http.Send(std::move(req), [this, generation](std::exception_ptr error, detail::HttpResponse res) {
    OnRefreshed(generation, error, res.Status, res.Body);
  });
}

void Auth::OnRefreshed(std::uint64_t generation, std::exception_ptr error, int status, const std::string& body) {
  std::vector<TokenWaiter> waiters;
  bool signedOut = false;
  bool saveFile = false;
  bool retry = false;
  Outcome<std::string> result = Outcome<std::string>::Fail(AuthError("NOT_SIGNED_IN", "nobody is signed in"));
  detail::StoredUser stored;
  {
    std::lock_guard lock(_mutex);
    // The flag must be cleared before the waiters are retried below; otherwise AcquireToken()
    // would only queue them again with no refresh running.
    _refreshing = false;
    waiters.swap(_tokenWaiters);
    // This test comes first so that an answer for an earlier user, good or bad, cannot touch the
    // present session.
    if (generation != _generation) {
      // The user changed while the refresh ran: the waiters ask again for the new user.
      retry = true;
    } else if (error) {
      result = Outcome<std::string>::Failure(error);
    } else if (status == 200) {
      const json j = json::parse(body, nullptr, false);
      const std::string idToken = Field(j, "id_token");
      const std::string refreshToken = Field(j, "refresh_token");
      const std::string uid = Field(j, "user_id");
      // The user id may be missing from the answer, but if present it must match the session's
      // user.
      if (idToken.empty() || (!uid.empty() && _session && uid != _session->Who.UserId)) {
        result = Outcome<std::string>::Fail(AuthError("BAD_ANSWER", "the token refresh answer is not usable"));
      } else if (_session) {
        _session->IdToken = idToken;
        _session->RefreshAt = RefreshTime(Lifetime(Field(j, "expires_in")));
        // The server may replace the refresh token. The file is rewritten only when it did, not on
        // each refresh.
        if (!refreshToken.empty() && refreshToken != _session->RefreshToken) {
          _session->RefreshToken = refreshToken;
          saveFile = true;
          stored = detail::StoredUser{_core.Config.ProjectId, _session->Who.UserId, refreshToken};
        }
        result = Outcome<std::string>::Success(idToken);
      }
    } else {
      const std::string name = AuthErrorName(body);
      // Only a 4xx with one of the known names ends the session. A 503, or a 400 with another
      // name, keeps the user signed in and reports a network error, so a later call can try again.
      if (status >= 400 && status < 500 && IsDeadRefreshToken(name)) {
        // The server no longer knows this user: nobody is signed in any more.
        if (_session) spdlog::warn("the server no longer accepts the user {} ({}); signing out", _session->Who.UserId, name);
        _session.reset();
        ++_generation;
        signedOut = true;
        result = Outcome<std::string>::Fail(AuthError(name, "the signed-in user is no longer valid (" + name + ")"));
      } else {
        result = Outcome<std::string>::Fail(
            NetworkError("the token refresh failed (" + (name.empty() ? "HTTP " + std::to_string(status) : name) + ")"));
      }
    }
  }
  // File access and notification wait until the lock is released.
  if (saveFile) detail::SaveUser(_file, stored);
  if (signedOut) {
    detail::ForgetUser(_file);
    NotifyState();
  }
  for (auto& w : waiters) {
    if (retry) {
      // No refresh is forced here, because a newly signed-in user already has an id token that can
      // be handed out.
      AcquireToken(false, std::move(w));
    } else {
      w(result);
    }
  }
}

std::size_t Auth::AddStateListener(std::function<void()> listener) {
  std::lock_guard lock(_mutex);
  const std::size_t id = _nextListener++;
  _listeners.emplace(id, std::move(listener));
  return id;
}

void Auth::RemoveStateListener(std::size_t id) {
  std::lock_guard lock(_mutex);
  _listeners.erase(id);
}

void Auth::NotifyState() {
  if (_core.Stopping) return;
  _core.Complete([this] {
    // The listeners are copied under the lock and called without it, so a listener may add or
    // remove listeners without deadlock. One removed during the round can still be called once
    // from the copy.
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(_mutex);
      for (const auto& [id, fn] : _listeners) now.push_back(fn);
    }
    for (const auto& fn : now) fn();
  });
}

}  // namespace net
