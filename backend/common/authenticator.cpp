// Sign-in checks, anonymous sign-in and the log of sign-in state changes.
#include "backend/common/authenticator.hpp"

#include <spdlog/spdlog.h>

#include "platform/net/context.hpp"

namespace Common {

// Keeps two views of the sign-in state: CurrentUser, published by CheckLogin or a finished
// anonymous sign-in, and a remembered user that AuthStateChanged uses only for logging. A state
// change alone therefore publishes nothing. The callbacks capture shared or weak handles rather
// than this, so they may run after the object is destroyed.
std::mutex Authenticator::padlock;
std::unique_ptr<Authenticator> Authenticator::instance;

Authenticator& Authenticator::Singleton() {
  std::lock_guard lock(padlock);
  if (!instance) instance = std::make_unique<Authenticator>(net::Context::Default()->GetAuth());
  return *instance;
}

Authenticator::Authenticator(std::shared_ptr<net::Auth> signIn) : auth(std::move(signIn)) {
  // The sign-in object holds this listener, so a strong pointer to it here could keep it alive
  // through its own callback.
  std::weak_ptr<net::Auth> weakAuth = auth;
  std::weak_ptr<SeenUser> weakUser = user;
  _stateListener = auth->AddStateListener([weakAuth, weakUser] {
    auto a = weakAuth.lock();
    auto u = weakUser.lock();
    if (a && u) AuthStateChanged(*a, *u);
  });
  AuthStateChanged(*auth, *user);
}

Authenticator::~Authenticator() { auth->RemoveStateListener(_stateListener); }

void Authenticator::AuthStateChanged(net::Auth& auth, SeenUser& user) {
  const std::optional<net::User> current = auth.CurrentUser();
  std::lock_guard lock(user.Mutex);
  // Repeats stop here, so nobody to nobody at start-up logs nothing. A direct change from user A
  // to user B logs only the sign-in of B.
  if (current == user.Value) return;
  if (!current && user.Value) spdlog::info("Signed out {}", user.Value->UserId);
  user.Value = current;
  if (current) spdlog::info("Signed in {}", current->UserId);
}

std::optional<std::string> Authenticator::GetUserId() const {
  const auto current = auth->CurrentUser();
  if (!current) return std::nullopt;
  return current->UserId;
}

void Authenticator::CheckLogin() {
  if (const auto current = auth->CurrentUser()) {
    Publish(current);
    return;
  }
  LoginAnonymously();
}

void Authenticator::LoginAnonymously() {
  spdlog::info("login anonymously");
  auto published = CurrentUser;  // handles: the answer may come after this object is gone
  auto failed = SignInFailed;
  auto gate = _publishing;
  auth->SignInAnonymously([published, failed, gate](net::Outcome<net::User> result) {
    if (result.IsCancelled()) {
      spdlog::error("SignInAnonymouslyAsync was canceled.");
      failed.OnNext("SignInAnonymouslyAsync was canceled.");
      return;
    }
    if (!result.Ok()) {
      spdlog::error("SignInAnonymouslyAsync encountered an error: {}", result.ErrorMessage());
      failed.OnNext(result.ErrorMessage());
      return;
    }
    // The same mutex as in Publish, so the completion thread and a CheckLogin caller take turns;
    // being recursive, it lets an observer call CheckLogin from inside a notification.
    std::lock_guard lock(*gate);
    published.SetValue(result.Value());
  });
}

void Authenticator::Publish(const std::optional<net::User>& who) {
  std::lock_guard lock(*_publishing);
  CurrentUser.SetValue(who);
}

}  // namespace Common
