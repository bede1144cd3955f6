// The signed-in user of the process: makes sure somebody is signed in (anonymously) and
// publishes that user. The one instance is made on first use of Singleton(), under a lock.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/auth.hpp"
#include "platform/rx/subject.hpp"

namespace Common {

class Authenticator {
 public:
  // The process's authenticator, over the default backend context's sign-in. Thread-safe.
  static Authenticator& Singleton();

  // An authenticator over a given sign-in (the process uses Singleton()).
  explicit Authenticator(std::shared_ptr<net::Auth> auth);
  ~Authenticator();
  Authenticator(const Authenticator&) = delete;
  Authenticator& operator=(const Authenticator&) = delete;

  // The signed-in user as last published (empty at first). Notifies on every publication, also
  // of the same user again. Published on the thread of CheckLogin() or on the backend's
  // completion thread (after a sign-in).
  rx::ReactiveProperty<std::optional<net::User>> CurrentUser{std::nullopt, rx::Notify::EverySet};
  // The message of each failed or cancelled anonymous sign-in (CurrentUser stays as it was), on
  // the backend's completion thread, so a screen waiting for a user can offer to try again.
  rx::Subject<std::string> SignInFailed;

  // The current user's id, or nothing when nobody is signed in.
  std::optional<std::string> GetUserId() const;
  // Publishes the signed-in user at once; with nobody signed in, LoginAnonymously().
  void CheckLogin();
  // Signs in a new anonymous user and publishes it; a failed or cancelled sign-in is only logged.
  void LoginAnonymously();

 private:
  // What the state-change handler saw last; shared with the handler, which runs on the backend's
  // completion thread and may outlive this object by one call.
  struct SeenUser {
    std::mutex Mutex;
    std::optional<net::User> Value;
  };
  static void AuthStateChanged(net::Auth& auth, SeenUser& user);
  void Publish(const std::optional<net::User>& who);

  static std::mutex padlock;  // guards the creation of the instance
  static std::unique_ptr<Authenticator> instance;

  std::shared_ptr<net::Auth> auth;
  std::shared_ptr<SeenUser> user = std::make_shared<SeenUser>();
  std::shared_ptr<std::recursive_mutex> _publishing = std::make_shared<std::recursive_mutex>();
  std::size_t _stateListener = 0;
};

}  // namespace Common
