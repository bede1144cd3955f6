// What the server's sessions and request handlers share (internal to the server).
#pragma once

#include "server/core/auth.hpp"
#include "server/core/json_tree.hpp"
#include "server/core/server.hpp"
#include "server/core/services.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace srv {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

class AccessRules;
class Auth;
class DatabaseImpl;
class DeliveryShard;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// A connection that the server can close at shutdown.
class SessionBase {
 public:
  virtual ~SessionBase() = default;
  // Closes the connection soon (from any thread).
  virtual void Shutdown() = 0;
};

struct Context {
  Context(const ServerOptions& options, net::io_context& io, net::thread_pool& pool, srv::Databases& databases,
          srv::Functions& functions, srv::Auth& auth, srv::AccessRules& rules, Clock now, std::string remoteConfigBody,
          net::io_context* streamIo = nullptr)
      : Options(options), Io(io), StreamIo(streamIo ? *streamIo : io), Pool(pool), Databases(databases),
        Functions(functions), Auth(auth), Rules(rules), Now(std::move(now)), RemoteConfigBody(std::move(remoteConfigBody)) {}

  const ServerOptions& Options;
  net::io_context& Io;        // accepting and HTTP requests
  net::io_context& StreamIo;  // event streams over plain HTTP and their deliveries, so that a large
                              // fan-out does not hold up the answers to requests
  net::thread_pool& Pool;
  srv::Databases& Databases;
  srv::Functions& Functions;
  srv::Auth& Auth;
  srv::AccessRules& Rules;
  Clock Now;
  std::string RemoteConfigBody;  // the answer of GET /v1/remoteConfig
  std::optional<net::ssl::context> Tls;
  // Strands of the IO threads that deliver the values of event streams (one per IO thread), so that a
  // write to a node with many listeners costs its writer one task per shard.
  std::vector<std::unique_ptr<DeliveryShard>> Shards;

  std::atomic<std::size_t> QueuedRequests{0};
  std::atomic<std::size_t> QueuedBytes{0};      // of the queued requests' bodies and targets
  std::atomic<std::size_t> QueuedBytesPeak{0};  // the most since the queue was last empty

  // Takes one sign-up from the allowance of `address` (ServerOptions::SignUpsPerAddressPerHour);
  // false when it is used up.
  bool TakeSignUp(const std::string& address);
  std::atomic<bool> Stopping{false};

  // Open connections, so that Stop can close them and wait until they are gone.
  std::size_t AddSession(std::weak_ptr<SessionBase> session);
  void RemoveSession(std::size_t id);
  std::size_t SessionCount();
  void ShutdownSessions();
  bool WaitForNoSessions(std::chrono::milliseconds timeout);

 private:
  struct Allowance {
    double Left = 0;  // sign-ups that may be made now
    std::chrono::system_clock::time_point At;  // when Left was last brought up to date
  };
  std::mutex _signUpMutex;
  std::unordered_map<std::string, Allowance> _signUps;

  std::mutex _sessionsMutex;
  std::condition_variable _sessionsGone;
  std::unordered_map<std::size_t, std::weak_ptr<SessionBase>> _sessions;
  std::size_t _nextSession = 1;
};

// A request to open an event stream on a node, accepted by the rules.
struct ListenTarget {
  DatabaseImpl* Db = nullptr;
  Path NodePath;
  std::string Uid;
  std::chrono::system_clock::time_point TokenExpiry;
};

// What handling a request gives: an answer, or a stream to open.
struct Outcome {
  std::optional<Response> Reply;
  std::optional<ListenTarget> Listen;
};

// Handles one request from the client at `peer` (its address; on a worker thread; may block briefly on the store).
// `verified`: the request's id token as ScreenRequest verified it, or nullptr to verify it here.
Outcome HandleRequest(Context& ctx, const Request& req, const std::string& peer, const VerifiedToken* verified = nullptr);

// A request as the IO thread found it before any worker: answered there, or to be handled by a worker
// with the id token already verified.
struct Screened {
  std::optional<Outcome> Answer;
  std::optional<VerifiedToken> Caller;
};

// On the IO thread: answers what needs neither a worker nor the store (the remote configuration, a
// call or database request refused by its method, shape or id token, and the opening of an event
// stream on a loaded database, access rules included); everything else is left to a worker.
Screened ScreenRequest(Context& ctx, const Request& req, const std::string& peer);

// Why a request's header leaves the end of its body unknown (a Transfer-Encoding other than one
// "chunked", or one beside a Content-Length), or nullopt when the framing is sound.
std::optional<std::string> FramingProblem(const Request& header);

// An error answer in the database format: {"error": message}.
Response DatabaseError(const Request& req, http::status status, const std::string& message);

// The answer to `req` when a change it made was not stored (its handler answered before the commit).
Response NotStoredAnswer(const Request& req);

// Gives `ctx` `count` delivery shards on its IO context.
void AddDeliveryShards(Context& ctx, std::size_t count);

// Starts accepting connections on `acceptor` (already bound and listening).
void StartAccepting(Context& ctx, net::ip::tcp::acceptor& acceptor);

}  // namespace srv
