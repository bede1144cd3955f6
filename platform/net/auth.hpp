// Anonymous sign-in. The signed-in user (its id and refresh token) is remembered in a file on the
// device, so the next start finds it at once without signing in again. Id tokens are refreshed
// shortly before they expire, or when the server refuses one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/errors.hpp"

namespace net {

namespace detail {
struct Core;
}

struct User {
  std::string UserId;
  bool IsAnonymous = true;
  friend bool operator==(const User&, const User&) = default;
};

class Auth {
 public:
  explicit Auth(detail::Core& core);  // by Context only
  Auth(const Auth&) = delete;
  Auth& operator=(const Auth&) = delete;

  // The signed-in user, or nothing. Thread-safe.
  std::optional<User> CurrentUser() const;
  // Signs in a new anonymous user and remembers it. When a user is signed in already, that user
  // is the result (no new account is made). done runs on the completion thread; a failed
  // sign-in leaves the state as it was.
  void SignInAnonymously(std::function<void(Outcome<User>)> done);
  // Forgets the signed-in user (and its file).
  void SignOut();
  // The current id token, refreshed first when it is about to expire or forceRefresh is set.
  // done runs on the completion thread. Fails with AuthError "NOT_SIGNED_IN" without a user; a
  // refresh token that the server no longer accepts signs the user out (AuthError).
  void GetIdToken(bool forceRefresh, std::function<void(Outcome<std::string>)> done);

  // listener runs on the completion thread after each change of the signed-in user.
  std::size_t AddStateListener(std::function<void()> listener);
  void RemoveStateListener(std::size_t id);

  // The file the user is remembered in.
  const std::filesystem::path& UserFile() const { return _file; }

  // For the library's requests: as GetIdToken, but done runs on an IO thread (or at once on the
  // calling thread when the answer is known).
  void AcquireToken(bool forceRefresh, std::function<void(Outcome<std::string>)> done);

 private:
  struct Session {
    User Who;
    std::string RefreshToken;
    std::string IdToken;
    std::chrono::system_clock::time_point RefreshAt;  // refresh from here on
  };
  using TokenWaiter = std::function<void(Outcome<std::string>)>;
  using SignInWaiter = std::function<void(Outcome<User>)>;

  void StartRefresh(std::uint64_t generation, std::string refreshToken);
  void OnRefreshed(std::uint64_t generation, std::exception_ptr error, int status, const std::string& body);
  void OnSignedUp(std::exception_ptr error, int status, const std::string& body);
  void NotifyState();
  std::chrono::system_clock::time_point RefreshTime(std::chrono::seconds lifetime) const;

  detail::Core& _core;
  const std::filesystem::path _file;
  mutable std::mutex _mutex;
  std::optional<Session> _session;
  std::uint64_t _generation = 0;  // changes with every sign-in and sign-out
  bool _refreshing = false;
  std::vector<TokenWaiter> _tokenWaiters;
  bool _signingIn = false;
  std::vector<SignInWaiter> _signInWaiters;
  std::map<std::size_t, std::function<void()>> _listeners;
  std::size_t _nextListener = 1;
};

}  // namespace net
