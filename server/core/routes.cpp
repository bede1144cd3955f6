// Request handling: sign-in, refresh, remote configuration, callable functions and database nodes.
//
// Sections: helpers (targets, queries, answers) - authentication - sign-in - functions - databases - dispatch.
#include "server/core/access_rules.hpp"
#include "server/core/auth.hpp"
#include "server/core/context.hpp"
#include "server/core/database.hpp"
#include "server/core/log.hpp"
#include "server/core/storage.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <map>

namespace srv {

using nlohmann::json;

namespace {

// ---- Helpers -----------------------------------------------------------------------------------

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower has undefined behaviour for negative
  // values, which bytes above 127 become where char is signed.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int Hex(char c) {
  // Both cases of the letters are accepted, so 'f' and 'F' give 15. The -1 for other characters
  // can't be mistaken for a digit, and FormDecode tests for it before it combines two digits.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a query or form component ('+' is a space); nullopt on a broken escape.
std::optional<std::string> FormDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%') {
      // Both digits must lie inside the text, so a "%4" at the end is refused instead of read past
      // it. For "%2F" the digits give 2 * 16 + 15 = 47, the byte '/', and i then skips them.
      if (i + 2 >= s.size() || Hex(s[i + 1]) < 0 || Hex(s[i + 2]) < 0) return std::nullopt;
      out.push_back(static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// "a=1&b=2" as a map; nullopt when an escape is broken.
std::optional<std::map<std::string, std::string>> ParseForm(std::string_view s) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find('&', start);
    if (end == std::string_view::npos) end = s.size();
    const std::string_view part = s.substr(start, end - start);
    if (!part.empty()) {
      const auto eq = part.find('=');
      auto key = FormDecode(part.substr(0, eq));
      // A part without '=' is all key: eq is npos, so substr(0, eq) takes the whole part and the
      // value is empty. The first '=' splits, so "a=b=c" gives "a" the value "b=c".
      auto value = FormDecode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
      if (!key || !value) return std::nullopt;
      // emplace leaves an existing key alone, so the first of repeated keys wins: "a=1&a=2" gives
      // "1".
      out.emplace(std::move(*key), std::move(*value));
    }
    start = end + 1;
  }
  return out;
}

Response JsonReply(const Request& req, http::status status, const json& body) {
  Response res{status, req.version()};
  res.set(http::field::server, "orvane-server");
  res.set(http::field::content_type, "application/json; charset=utf-8");
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(req.keep_alive());
  // The replace handler writes U+FFFD for invalid UTF-8. The default handler would throw, and a
  // text that came in with a request could then turn its answer into an exception.
  res.body() = body.dump(-1, ' ', false, json::error_handler_t::replace);
  res.prepare_payload();
  return res;
}

// The canonical status names of function errors and their HTTP codes.
http::status FunctionStatusCode(const std::string& name) {
  static const std::map<std::string, unsigned, std::less<>> codes = {
      {"INVALID_ARGUMENT", 400}, {"FAILED_PRECONDITION", 400}, {"OUT_OF_RANGE", 400}, {"UNAUTHENTICATED", 401},
      {"PERMISSION_DENIED", 403}, {"NOT_FOUND", 404},          {"ALREADY_EXISTS", 409}, {"ABORTED", 409},
      {"RESOURCE_EXHAUSTED", 429}, {"CANCELLED", 499},         {"INTERNAL", 500},     {"UNKNOWN", 500},
      {"DATA_LOSS", 500},        {"UNIMPLEMENTED", 501},       {"UNAVAILABLE", 503},  {"DEADLINE_EXCEEDED", 504}};
  auto it = codes.find(name);
  // A name outside the table gives unknown, which CallFunction tests to tell a status it can send
  // from one it must report as INTERNAL.
  return it == codes.end() ? http::status::unknown : static_cast<http::status>(it->second);
}

Response FunctionFailure(const Request& req, const std::string& status, const std::string& message,
                         const json& details = nullptr) {
  json error = {{"status", status}, {"message", message}};
  if (!details.is_null()) error["details"] = details;
  return JsonReply(req, FunctionStatusCode(status), {{"error", std::move(error)}});
}

Response AuthFailure(const Request& req, const AuthError& e) {
  return JsonReply(req, static_cast<http::status>(e.Code),
                   {{"error", {{"code", e.Code}, {"message", e.Name}, {"status", e.Status}}}});
}

// ---- Authentication ----------------------------------------------------------------------------

// The id token of a request: "Authorization: Bearer TOKEN", else the query parameter auth=TOKEN.
// Throws TokenError when it is missing or the header is not a bearer header.
std::string BearerToken(const Request& req, const std::map<std::string, std::string>& query) {
  auto header = req.find(http::field::authorization);
  if (header != req.end()) {
    // An Authorization header decides alone: if it is malformed the request is refused even when
    // auth=TOKEN is there too. The query is read just for requests without the header.
    const std::string_view value(header->value().data(), header->value().size());
    if (Lower(value) == "bearer") throw TokenError("missing id token: send \"Authorization: Bearer ID_TOKEN\"");
    // The scheme is compared without regard to case, and the seven characters include its space,
    // so "BEARER abc" leaves "abc".
    if (value.size() < 7 || Lower(value.substr(0, 7)) != "bearer ")
      throw TokenError("malformed Authorization header: expected \"Bearer ID_TOKEN\"");
    std::string_view token = value.substr(7);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    if (token.empty()) throw TokenError("missing id token: send \"Authorization: Bearer ID_TOKEN\"");
    return std::string(token);
  }
  auto auth = query.find("auth");
  if (auth != query.end() && !auth->second.empty()) return auth->second;
  throw TokenError("missing id token: send \"Authorization: Bearer ID_TOKEN\"");
}

// ---- Sign-in -----------------------------------------------------------------------------------

Response SignUpReply(Context& ctx, const Request& req, const std::string& peer) {
  if (req.method() != http::verb::post)
    return AuthFailure(req, AuthError(400, "INVALID_REQUEST_METHOD: use POST", "INVALID_ARGUMENT"));
  // The body is optional and nothing in it is used, but one that is sent must be a JSON object.
  // Throwing TreeError for other JSON lets both failures share one answer.
  if (!req.body().empty()) {
    try {
      if (!ParseJsonBody(req.body(), 8).is_object()) throw TreeError("not an object");
    } catch (const TreeError&) {
      return AuthFailure(req, AuthError(400, "INVALID_JSON_PAYLOAD", "INVALID_ARGUMENT"));
    }
  }
  // The allowance is taken after the method and body checks, so a request refused by those costs
  // the address nothing. It is taken before SignUp, so a refused attempt never gets that far.
  if (!ctx.TakeSignUp(peer)) {
    Log().warn("sign-ups refused for a while address={}", peer);
    return AuthFailure(req, AuthError(429, "TOO_MANY_ATTEMPTS_TRY_LATER", "RESOURCE_EXHAUSTED"));
  }
  const IssuedTokens t = ctx.Auth.SignUp();
  Log().debug("signed up uid={}", t.Uid);
  return JsonReply(req, http::status::ok,
                   {{"kind", "orvane#SignUpResponse"},
                    {"idToken", t.IdToken},
                    {"refreshToken", t.RefreshToken},
                    {"expiresIn", std::to_string(t.ExpiresIn)},
                    {"localId", t.Uid}});
}

Response RefreshReply(Context& ctx, const Request& req) {
  if (req.method() != http::verb::post)
    return AuthFailure(req, AuthError(400, "INVALID_REQUEST_METHOD: use POST", "INVALID_ARGUMENT"));
  std::string grantType, refreshToken;
  auto type = req.find(http::field::content_type);
  const std::string contentType = type == req.end() ? "" : Lower(std::string_view(type->value().data(), type->value().size()));
  // The prefix test lets parameters such as "; charset=utf-8" follow the type. A body of another
  // type, or without the header, is read as a form.
  if (contentType.rfind("application/json", 0) == 0) {
    try {
      json body = ParseJsonBody(req.body(), 8);
      if (!body.is_object()) throw TreeError("not an object");
      // value() gives "" for a missing member but throws for one that is not a string, hence the
      // catch of std::exception and not of TreeError alone.
      grantType = body.value("grant_type", "");
      refreshToken = body.value("refresh_token", "");
    } catch (const std::exception&) {
      return AuthFailure(req, AuthError(400, "INVALID_JSON_PAYLOAD", "INVALID_ARGUMENT"));
    }
  } else {
    auto form = ParseForm(req.body());
    if (!form) return AuthFailure(req, AuthError(400, "INVALID_FORM_PAYLOAD", "INVALID_ARGUMENT"));
    // operator[] adds an empty text for a missing key, so a form without grant_type fails the test
    // below with INVALID_GRANT_TYPE, as a JSON body without it does.
    grantType = (*form)["grant_type"];
    refreshToken = (*form)["refresh_token"];
  }
  if (grantType != "refresh_token") return AuthFailure(req, AuthError(400, "INVALID_GRANT_TYPE", "INVALID_ARGUMENT"));
  // A missing refresh token arrives here as "" and is left to Refresh to judge. An AuthError
  // thrown there is not caught here but becomes the answer in Dispatch.
  const IssuedTokens t = ctx.Auth.Refresh(refreshToken);
  return JsonReply(req, http::status::ok,
                   {{"id_token", t.IdToken},
                    {"refresh_token", t.RefreshToken},
                    {"expires_in", std::to_string(t.ExpiresIn)},
                    {"token_type", "Bearer"},
                    {"user_id", t.Uid}});
}

// ---- Functions ---------------------------------------------------------------------------------

bool IsFunctionName(std::string_view name) {
  // CallFunction looks a name up, and repeats it in its answer, just when it passes here, so these
  // limits also bound what goes into the NOT_FOUND message.
  if (name.empty() || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string FirstLocale(const Request& req) {
  auto it = req.find(http::field::accept_language);
  if (it == req.end()) return "";
  std::string value(it->value().data(), it->value().size());
  // The cut is at the first comma or semicolon: "de-DE,de;q=0.9" gives "de-DE". With neither,
  // find_first_of returns npos and the whole value stays. The order of the list counts; the q
  // weights are not compared.
  value = value.substr(0, value.find_first_of(",;"));
  value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
  // A longer value counts as no locale at all; it is not cut down to a shorter tag.
  return value.size() <= 35 ? value : "";
}

// The id token of a request, verified; `here` (on an IO thread) without asking the store, and then
// nullopt when only the store knows the user. Throws TokenError.
std::optional<VerifiedToken> VerifyCaller(Context& ctx, const Request& req, const std::map<std::string, std::string>& query,
                                          bool here) {
  const std::string token = BearerToken(req, query);
  if (here) return ctx.Auth.VerifyHere(token);
  return ctx.Auth.Verify(token);
}

// The checks of a call that come before its body is read: method, content type and id token. Gives
// the refusal, or nullopt with `caller` set (left empty when `here` could not tell).
std::optional<Response> FunctionPrecheck(Context& ctx, const Request& req, const std::map<std::string, std::string>& query,
                                         std::optional<VerifiedToken>& caller, bool here) {
  if (req.method() != http::verb::post) return FunctionFailure(req, "INVALID_ARGUMENT", "a function is called with POST");
  auto type = req.find(http::field::content_type);
  const std::string contentType = type == req.end() ? "" : Lower(std::string_view(type->value().data(), type->value().size()));
  // Parameters are dropped before the comparison, so "application/json; charset=utf-8" passes. A
  // missing header leaves "" and is refused.
  const std::string mediaType = contentType.substr(0, contentType.find(';'));
  if (mediaType != "application/json")
    return FunctionFailure(req, "INVALID_ARGUMENT", "the Content-Type must be application/json");
  try {
    // An empty caller after this line is not a refusal. The precheck still returns nullopt, and
    // the token is verified again later, when the store may be asked.
    caller = VerifyCaller(ctx, req, query, here);
  } catch (const TokenError& e) {
    return FunctionFailure(req, "UNAUTHENTICATED", e.what());
  }
  return std::nullopt;
}

// `verified`: the caller as the IO thread found it (its checks passed), or nullptr to check here.
Response CallFunction(Context& ctx, const Request& req, std::string_view name,
                      const std::map<std::string, std::string>& query, const VerifiedToken* verified) {
  std::optional<VerifiedToken> checked;
  // Passing `verified` skips the method and content type tests as well as the token, so it must
  // come from a precheck of this same request. Otherwise the precheck runs here with `here` false
  // and fills `checked` before it is dereferenced below.
  if (verified) checked = *verified;
  else if (auto refused = FunctionPrecheck(ctx, req, query, checked, false)) return std::move(*refused);
  const VerifiedToken caller = std::move(*checked);
  json body;
  try {
    body = ParseJsonBody(req.body(), 64);
  } catch (const TreeError& e) {
    return FunctionFailure(req, "INVALID_ARGUMENT", e.what());
  }
  // "data" must be the sole member, so {"data": {}, "x": 1} is refused instead of having "x"
  // silently ignored.
  if (!body.is_object() || body.size() != 1 || !body.contains("data"))
    return FunctionFailure(req, "INVALID_ARGUMENT", "the body must be {\"data\": PARAMETERS}");
  json data = std::move(body["data"]);
  // A null means no parameters. After this and the next test, a handler can count on getting an
  // object.
  if (data.is_null()) data = json::object();
  if (!data.is_object()) return FunctionFailure(req, "INVALID_ARGUMENT", "data must be a JSON object of parameters");
  // An empty handler stands for both a malformed name and an unregistered one. The lookup follows
  // the body checks, so an unknown name with a bad body is answered INVALID_ARGUMENT, not
  // NOT_FOUND.
  FunctionHandler handler = IsFunctionName(name) ? ctx.Functions.Find(name) : FunctionHandler();
  if (!handler)
    return FunctionFailure(req, "NOT_FOUND", IsFunctionName(name) ? "no function is named " + std::string(name) : "no such function");
  const CallContext call{caller.Uid, FirstLocale(req)};
  try {
    json result = handler(call, data);
    return JsonReply(req, http::status::ok, {{"result", std::move(result)}});
  } catch (const FunctionError& e) {
    // A status without an HTTP code counts as a failure of the function itself: its status and
    // text go to the log, and the client sees just "internal error".
    if (FunctionStatusCode(e.Status) == http::status::unknown) {
      Log().error("function failed name={} uid={} status={} error={}", name, caller.Uid, e.Status, e.what());
      return FunctionFailure(req, "INTERNAL", "internal error");
    }
    Log().debug("function refused name={} uid={} status={}", name, caller.Uid, e.Status);
    return FunctionFailure(req, e.Status, e.what(), e.Details);
  } catch (const std::exception& e) {
    Log().error("function failed name={} uid={} error={}", name, caller.Uid, e.what());
    return FunctionFailure(req, "INTERNAL", "internal error");
  } catch (...) {
    // This stops exceptions not derived from std::exception, which the handlers in Dispatch would
    // let through.
    Log().error("function failed name={} uid={}", name, caller.Uid);
    return FunctionFailure(req, "INTERNAL", "internal error");
  }
}

// ---- Databases ---------------------------------------------------------------------------------

// The database named by ?ns=<project>-<name>, else by the Host header's first label; "" when neither.
std::string DatabaseName(Context& ctx, const Request& req, const std::map<std::string, std::string>& query) {
  const std::string prefix = ctx.Options.ProjectId + "-";
  auto ns = query.find("ns");
  // An ns parameter is final. With the project "demo", "demo-chat" gives "chat", while
  // "other-chat" gives "" and the Host header is not tried instead.
  if (ns != query.end()) return ns->second.rfind(prefix, 0) == 0 ? ns->second.substr(prefix.size()) : std::string();
  auto host = req.find(http::field::host);
  if (host == req.end()) return "";
  std::string label(host->value().data(), host->value().size());
  // The label ends at the first dot or colon, so a port is cut off too: for the project "demo",
  // "Demo-Chat:8080" becomes "demo-chat" and then "chat".
  label = Lower(label.substr(0, label.find_first_of(".:")));
  return label.rfind(prefix, 0) == 0 ? label.substr(prefix.size()) : std::string();
}

bool WantsEventStream(const Request& req) {
  auto it = req.find(http::field::accept);
  return it != req.end() && Lower(std::string_view(it->value().data(), it->value().size())).find("text/event-stream") != std::string::npos;
}

// What a database request names, once its method, database, path and id token are checked.
struct NodeRequest {
  std::string Db;
  Path NodePath;
  std::optional<VerifiedToken> Caller;  // empty when checked on an IO thread that could not tell
};

// The checks of a database request that need neither the store nor the tree; gives the refusal, or
// nullopt with `out` filled in. `verified`: the id token as already verified, or nullptr; `here`: on
// an IO thread.
std::optional<Outcome> DatabasePrecheck(Context& ctx, const Request& req, std::string_view rawPath,
                                        const std::map<std::string, std::string>& query, NodeRequest& out,
                                        const VerifiedToken* verified, bool here) {
  const auto fail = [&](http::status status, const std::string& message) {
    return Outcome{DatabaseError(req, status, message), std::nullopt};
  };
  // Other methods stop here, so DatabaseRequest may take whatever is neither GET nor PUT as a
  // DELETE. Letting another method through would make it delete nodes.
  if (req.method() != http::verb::get && req.method() != http::verb::put && req.method() != http::verb::delete_)
    return fail(http::status::method_not_allowed, "a node is read with GET, written with PUT and removed with DELETE");
  out.Db = DatabaseName(ctx, req, query);
  if (out.Db.empty())
    return fail(http::status::bad_request,
                "name the database with ?ns=" + ctx.Options.ProjectId + "-NAME or a Host of " + ctx.Options.ProjectId + "-NAME.DOMAIN");
  try {
    out.NodePath = ParseUrlPath(rawPath);
  } catch (const TreeError& e) {
    return fail(http::status::bad_request, std::string("bad path: ") + e.what());
  }
  // A verified token spares just the token check. The method, database and path are examined again
  // above, since `out` must be filled in either way.
  if (verified) {
    out.Caller = *verified;
    return std::nullopt;
  }
  try {
    out.Caller = VerifyCaller(ctx, req, query, here);
  } catch (const TokenError& e) {
    return fail(http::status::unauthorized, e.what());
  }
  return std::nullopt;
}

// `verified`: the id token as the IO thread verified it, or nullptr to verify here.
Outcome DatabaseRequest(Context& ctx, const Request& req, std::string_view rawPath,
                        const std::map<std::string, std::string>& query, const VerifiedToken* verified) {
  const auto fail = [&](http::status status, const std::string& message) {
    return Outcome{DatabaseError(req, status, message), std::nullopt};
  };
  NodeRequest named;
  if (auto refused = DatabasePrecheck(ctx, req, rawPath, query, named, verified, false)) return std::move(*refused);
  const bool isRead = req.method() == http::verb::get;
  const std::string& dbName = named.Db;
  const Path& path = named.NodePath;
  // The dereference relies on the precheck having copied *verified or having verified with `here`
  // false. dbName and path also refer into `named`, which must live as long as they are used.
  const VerifiedToken& caller = *named.Caller;
  try {
    if (isRead) {
      // CheckRead throws AccessDenied before the node is read or a stream is offered, so both
      // kinds of read go through the same check.
      ctx.Rules.CheckRead(dbName, path, caller.Uid);
      auto& db = ctx.Databases.Get(dbName).Impl();
      // A stream gives a ListenTarget in place of a reply. It carries a plain pointer to the
      // database, which must therefore outlive it, and the token's uid and expiry.
      if (WantsEventStream(req)) return Outcome{std::nullopt, ListenTarget{&db, path, caller.Uid, caller.Expiry}};
      return Outcome{JsonReply(req, http::status::ok, db.Read(path)), std::nullopt};
    }
    json value;
    // A DELETE leaves value null, which the tree takes as removal, so both methods share the Write
    // below. The bound of 33 levels is for the body alone; the keys of the path are not counted in
    // it.
    if (req.method() == http::verb::put) value = ParseJsonBody(req.body(), kMaxDepth + 1);
    json stored = ctx.Rules.Write(dbName, path, value, caller.Uid);
    return Outcome{JsonReply(req, http::status::ok, stored), std::nullopt};
  } catch (const AccessDenied& e) {
    return fail(http::status::forbidden, e.what());
  } catch (const TreeError& e) {
    return fail(http::status::bad_request, e.what());
  } catch (const StorageError& e) {
    // The cause goes to the log; the client learns just that the change was not stored.
    Log().error("database write failed db={} error={}", dbName, e.what());
    return fail(http::status::internal_server_error, "the change could not be stored");
  }
}

}  // namespace

Response DatabaseError(const Request& req, http::status status, const std::string& message) {
  // The error is a plain text here, unlike the objects that FunctionFailure and AuthFailure send,
  // so clients of each interface need their own form.
  return JsonReply(req, status, {{"error", message}});
}

Response NotStoredAnswer(const Request& req) {
  const std::string_view target(req.target().data(), req.target().size());
  // The path picks the error form the client expects. "/functions/" has 11 characters, and substr
  // shortens itself for a shorter target, so no length test is needed.
  if (target.substr(0, 11) == "/functions/") return FunctionFailure(req, "INTERNAL", "internal error");
  return DatabaseError(req, http::status::internal_server_error, "the change could not be stored");
}

// ---- Dispatch ----------------------------------------------------------------------------------

namespace {

Outcome Dispatch(Context& ctx, const Request& req, const std::string& peer, const VerifiedToken* verified);

void LogRequest(const Request& req, const Outcome& out) {
  // Tested first because the strings below would otherwise be built for every request, even with
  // debug messages off.
  if (!Log().should_log(spdlog::level::debug)) return;
  // The path only: the query may carry a token.
  const std::string_view target(req.target().data(), req.target().size());
  // An outcome without a reply is an opened stream and is logged as 200.
  Log().debug("request method={} path={} status={}", std::string(req.method_string()),
              std::string(target.substr(0, target.find('?'))), out.Reply ? out.Reply->result_int() : 200u);
}

}  // namespace

bool Context::TakeSignUp(const std::string& address) {
  // Each address has an allowance that starts full, loses 1 per sign-up and refills evenly. With
  // 20 per hour, 20 sign-ups may come at once and then one more every 3 minutes. A setting of 0
  // turns the limit off.
  const std::size_t perHour = Options.SignUpsPerAddressPerHour;
  if (perHour == 0) return true;
  const auto now = Now();
  const double capacity = static_cast<double>(perHour);
  const auto refill = [&](Allowance& a) {
    const double hours = std::chrono::duration<double, std::ratio<3600>>(now - a.At).count();
    // With a capacity of 20, 3 minutes are 0.05 hours and give back 0.05 * 20 = 1 sign-up, never
    // beyond 20. If the clock stood still or went back, nothing is added or taken away.
    if (hours > 0) a.Left = std::min(capacity, a.Left + hours * capacity);
    a.At = now;
  };
  // The lock covers the sweep, the lookup and the subtraction together, so two requests from one
  // address can't both spend the same last sign-up.
  std::lock_guard lock(_signUpMutex);
  // Addresses whose allowance is whole again are forgotten, so the table holds only recent ones.
  if (_signUps.size() >= 4096) {
    for (auto it = _signUps.begin(); it != _signUps.end();) {
      refill(it->second);
      // erase returns the next iterator, so the loop itself must not advance. Forgetting a full
      // allowance loses nothing, because a new entry starts full as well. Entries still refilling
      // stay, so the table may grow past 4096.
      it = it->second.Left >= capacity ? _signUps.erase(it) : std::next(it);
    }
  }
  // try_emplace leaves an existing entry as it is, so a returning address keeps its reduced
  // allowance and is refilled just below.
  auto [it, added] = _signUps.try_emplace(address, Allowance{capacity, now});
  Allowance& a = it->second;
  if (!added) refill(a);
  // Left may be a fraction: at 0.9 the attempt is refused but costs nothing, so repeated tries do
  // not delay the next sign-up.
  if (a.Left < 1) return false;
  a.Left -= 1;
  return true;
}

Outcome HandleRequest(Context& ctx, const Request& req, const std::string& peer, const VerifiedToken* verified) {
  Outcome out = Dispatch(ctx, req, peer, verified);
  LogRequest(req, out);
  return out;
}

Screened ScreenRequest(Context& ctx, const Request& req, const std::string& peer) {
  // An empty result leaves the request to a worker. Answer is set when the request could be
  // settled at once, and Caller alone when the token is already verified but work remains.
  Screened out;
  const std::string_view target(req.target().data(), req.target().size());
  const auto q = target.find('?');
  const std::string_view path = target.substr(0, q);
  auto query = ParseForm(q == std::string_view::npos ? std::string_view() : target.substr(q + 1));
  constexpr std::string_view kFunctions = "/functions/";
  constexpr std::string_view kJson = ".json";
  try {
    // A broken query goes this way too, for Dispatch to answer with 400, and so the later branches
    // may dereference `query`. The remote configuration is a text already held in memory.
    if (!query || path == "/v1/remoteConfig") {
      out.Answer = HandleRequest(ctx, req, peer);
    } else if (path.substr(0, kFunctions.size()) == kFunctions) {
      std::optional<VerifiedToken> caller;
      if (auto refused = FunctionPrecheck(ctx, req, *query, caller, true)) out.Answer = Outcome{std::move(*refused), std::nullopt};
      else out.Caller = std::move(caller);
    } else if (path.size() > kJson.size() && path.substr(path.size() - kJson.size()) == kJson && path[0] == '/') {
      // "/a/b.json" leaves "/a/b", and "/.json" leaves "/", the root.
      const std::string_view rawPath = path.substr(0, path.size() - kJson.size());
      NodeRequest named;
      if (auto refused = DatabasePrecheck(ctx, req, rawPath, *query, named, nullptr, true)) {
        out.Answer = std::move(*refused);
      } else {
        // Caller is kept even if no stream is opened below, so that it can be handed on as
        // `verified` and spare a second token check.
        out.Caller = named.Caller;
        // Opening a stream needs only the tree and the rules, unless a database must first be loaded
        // from the store: the node's own and, for a liveness list, the matches that say who may read it.
        const bool loaded = ctx.Databases.Find(named.Db) && (named.Db != "connection-check" || ctx.Databases.Find("matches"));
        // Plain reads and writes are left to a worker. An unknown caller is too, because
        // DatabaseRequest would then have to verify the token with the store on this thread.
        if (req.method() == http::verb::get && WantsEventStream(req) && loaded && out.Caller)
          out.Answer = DatabaseRequest(ctx, req, rawPath, *query, &*out.Caller);
      }
    }
  } catch (const std::exception& e) {
    // The fresh Screened drops whatever was already set, so the worker starts this request from
    // the beginning.
    Log().warn("request left to a worker method={} path={} error={}", std::string(req.method_string()), std::string(path), e.what());
    return Screened{};
  }
  if (out.Answer) LogRequest(req, *out.Answer);
  return out;
}

namespace {

Outcome Dispatch(Context& ctx, const Request& req, const std::string& peer, const VerifiedToken* verified) {
  const std::string_view target(req.target().data(), req.target().size());
  const auto q = target.find('?');
  const std::string_view path = target.substr(0, q);
  // The query is parsed before routing, so a broken escape is answered with 400 on every path,
  // including paths that take no parameters.
  auto query = ParseForm(q == std::string_view::npos ? std::string_view() : target.substr(q + 1));
  if (!query) return {DatabaseError(req, http::status::bad_request, "the query has a broken percent escape"), std::nullopt};
  try {
    if (path == "/v1/accounts:signUp") return {SignUpReply(ctx, req, peer), std::nullopt};
    if (path == "/v1/token") return {RefreshReply(ctx, req), std::nullopt};
    if (path == "/v1/remoteConfig") {
      if (req.method() != http::verb::get) return {DatabaseError(req, http::status::method_not_allowed, "use GET"), std::nullopt};
      Response res = JsonReply(req, http::status::ok, nullptr);
      // JsonReply is used for its headers; its body "null" is then replaced by the prepared text.
      // prepare_payload must run again, or Content-Length would stay at the 4 bytes of "null".
      res.body() = ctx.RemoteConfigBody;
      res.prepare_payload();
      return {std::move(res), std::nullopt};
    }
    constexpr std::string_view kFunctions = "/functions/";
    if (path.substr(0, kFunctions.size()) == kFunctions)
      return {CallFunction(ctx, req, path.substr(kFunctions.size()), *query, verified), std::nullopt};
    constexpr std::string_view kJson = ".json";
    // ".json" alone passes the length test but does not start with '/', so it ends as "no such
    // endpoint".
    if (path.size() >= kJson.size() && path.substr(path.size() - kJson.size()) == kJson && !path.empty() && path[0] == '/')
      return DatabaseRequest(ctx, req, path.substr(0, path.size() - kJson.size()), *query, verified);
    return {DatabaseError(req, http::status::not_found, "no such endpoint"), std::nullopt};
  } catch (const AuthError& e) {
    // Neither SignUpReply nor RefreshReply catches an AuthError from Auth, so it becomes its own
    // code, name and status here.
    return {AuthFailure(req, e), std::nullopt};
  } catch (const std::exception& e) {
    // Just the path is logged, since the query may hold a token, and the exception's text stays
    // out of the answer.
    Log().error("request failed method={} path={} error={}", std::string(req.method_string()), std::string(path), e.what());
    return {DatabaseError(req, http::status::internal_server_error, "internal error"), std::nullopt};
  }
}

}  // namespace

}  // namespace srv
