// Internal: what every part of one client context shares: the settings, the HTTP engine, the
// completion thread on which results reach callers, and requests that carry the id token.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/net/detail/http.hpp"
#include "platform/net/settings.hpp"

namespace net {
class Auth;
}

namespace net::detail {

// One thread that runs posted work in posting order.
class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Post(std::function<void()> work);
  // Drops the work not yet started and joins the thread. Not from the worker itself.
  void Stop();
  bool IsCurrent() const { return std::this_thread::get_id() == _id; }

 private:
  void Run();

  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::function<void()>> _queue;
  bool _stopping = false;
  std::thread _thread;
  std::thread::id _id;
};

struct Core {
  explicit Core(Settings settings);

  const Settings Config;
  const Origin Server;
  HttpEngine Http;
  Worker Completions;
  Auth* SignIn = nullptr;  // owned by the context
  std::atomic<bool> Stopping{false};

  // Runs work on the completion thread.
  void Complete(std::function<void()> work) { Completions.Post(std::move(work)); }
  // A request to the server with the id token of the signed-in user (none when nobody is signed
  // in). A 401 answer refreshes the token once and sends again. done runs on an IO thread, or on
  // the calling thread when the context has stopped (with a CancelledError).
  void SendAuthorized(HttpRequest request, HttpDone done);
  // A request to the server's own address (sign-in, configuration).
  HttpRequest ServerRequest(std::string method, std::string target) const;
  bool IsOwnThread() const { return Completions.IsCurrent() || Http.IsIoThread(); }
};

}  // namespace net::detail
