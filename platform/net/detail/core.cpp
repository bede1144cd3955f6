// The completion thread and the requests that carry the id token.
#include "platform/net/detail/core.hpp"

#include "platform/net/auth.hpp"
#include "platform/net/errors.hpp"

namespace net::detail {

Worker::Worker() : _thread([this] { Run(); }) { _id = _thread.get_id(); }

Worker::~Worker() {
  Stop();
  if (_thread.joinable()) _thread.detach();  // only when destroyed by its own work
}

void Worker::Post(std::function<void()> work) {
  {
    std::lock_guard lock(_mutex);
    if (_stopping) return;
    _queue.push_back(std::move(work));
  }
  _wake.notify_one();
}

void Worker::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
    dropped.swap(_queue);
  }
  _wake.notify_one();
  if (_thread.joinable() && !IsCurrent()) _thread.join();
  // dropped goes here, outside the lock: what the work holds may post again.
}

void Worker::Run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
      if (_stopping) return;
      work = std::move(_queue.front());
      _queue.pop_front();
    }
    work();
  }
}

Core::Core(Settings settings) : Config(std::move(settings)), Server(Origin::Of(Config.Server)), Http(Config) {}

HttpRequest Core::ServerRequest(std::string method, std::string target) const {
  HttpRequest r;
  r.Method = std::move(method);
  r.Where = Server;
  r.Target = std::move(target);
  r.Timeout = Config.RequestTimeout;
  return r;
}

void Core::SendAuthorized(HttpRequest request, HttpDone done) {
  if (Stopping) return done(std::make_exception_ptr(CancelledError()), HttpResponse{});
  SignIn->AcquireToken(false, [this, request = std::move(request), done = std::move(done)](Outcome<std::string> token) mutable {
    if (token.Ok()) {
      request.Bearer = token.Value();
    } else {
      bool notSignedIn = false;
      try {
        std::rethrow_exception(token.Error());
      } catch (const AuthError& e) {
        notSignedIn = e.Code == "NOT_SIGNED_IN";
      } catch (...) {
      }
      // Without a user the request goes without a token, and the server decides.
      if (!notSignedIn) return done(token.Error(), HttpResponse{});
    }
    const bool hadToken = !request.Bearer.empty();
    HttpRequest again = request;
    Http.Send(std::move(request), [this, again = std::move(again), done = std::move(done), hadToken](
                                      std::exception_ptr error, HttpResponse res) mutable {
      if (error || res.Status != 401 || !hadToken) return done(error, std::move(res));
      // The server refused the token (expired by its clock, or revoked): one fresh try.
      SignIn->AcquireToken(true, [this, again = std::move(again), done = std::move(done)](Outcome<std::string> fresh) mutable {
        if (!fresh.Ok()) return done(fresh.Error(), HttpResponse{});
        again.Bearer = fresh.Value();
        Http.Send(std::move(again), std::move(done));
      });
    });
  });
}

}  // namespace net::detail
