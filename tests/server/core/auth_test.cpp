// Anonymous sign-in, refresh, and the refusal of missing, malformed, forged, expired and revoked tokens.
#include "server/core/auth.hpp"
#include "server/core/storage.hpp"
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace srvtest {
namespace {

using nlohmann::json;
namespace http = boost::beast::http;

// A server with a function that answers the caller's user id.
TestServer::Configure WithWhoAmI() {
  return [](srv::ServerOptions& o) {
    o.Install = [](srv::Services& s) {
      // The id comes from the call's context and not from the request data, so the answer shows
      // which user the server took from the token.
      s.Functions.Register("whoami", [](const srv::CallContext& c, const json&) { return json{{"uid", c.Uid}}; });
    };
  };
}

// The form type is the default; a JSON body needs its type passed along.
HttpResult Refresh(HttpClient& client, const std::string& body, const std::string& type = "application/x-www-form-urlencoded") {
  return client.Request(http::verb::post, "/v1/token", body, {{"Content-Type", type}});
}

TEST(AuthSignIn, SignUpGivesANewUserWhoseTokenCallsFunctions) {
  TestServer server(WithWhoAmI());
  HttpClient client(server.Port());
  // Sent as a plain request instead of through SignUp, because the fields of the answer are what
  // is being checked.
  const auto res = client.Request(http::verb::post, "/v1/accounts:signUp", R"({"returnSecureToken":true})",
                                  {{"Content-Type", "application/json"}});
  ASSERT_EQ(res.Status, 200);
  const auto body = res.Json();
  // The lifetime is a string holding seconds, not a number.
  EXPECT_EQ(body["expiresIn"], "3600");
  EXPECT_EQ(body["localId"].get<std::string>().size(), 28u);
  EXPECT_FALSE(body["refreshToken"].get<std::string>().empty());
  const auto call = client.Call("whoami", json::object(), body["idToken"]);
  ASSERT_EQ(call.Status, 200) << call.Body;
  EXPECT_EQ(call.Json()["result"]["uid"], body["localId"]);
  EXPECT_NE(server.SignUp().Uid, body["localId"]);
}

TEST(AuthSignIn, OneAddressMakesOnlySoManySignUpsAnHour) {
  TestServer server([](srv::ServerOptions& o) { o.SignUpsPerAddressPerHour = 3; });
  HttpClient client(server.Port());
  const auto signUp = [&] { return client.Request(http::verb::post, "/v1/accounts:signUp", "{}", {{"Content-Type", "application/json"}}); };
  for (int i = 0; i < 3; ++i) ASSERT_EQ(signUp().Status, 200) << i;
  const auto refused = signUp();
  EXPECT_EQ(refused.Status, 429);
  EXPECT_EQ(refused.Json(), json::parse(R"({"error": {"code": 429, "message": "TOO_MANY_ATTEMPTS_TRY_LATER", "status": "RESOURCE_EXHAUSTED"}})"));
  // The allowance comes back at its hourly rate: one sign-up per 20 minutes here.
  server.Clock().Advance(std::chrono::seconds(20 * 60 + 1));
  EXPECT_EQ(signUp().Status, 200);
  EXPECT_EQ(signUp().Status, 429);
  // Five hours at that rate would add up to 15 sign-ups, but the allowance is capped at 3, so the
  // fourth is refused.
  server.Clock().Advance(std::chrono::hours(5));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(signUp().Status, 200) << "a full allowance again, but no more " << i;
  EXPECT_EQ(signUp().Status, 429);
}

TEST(AuthSignIn, ARefreshTokenBuysANewIdTokenForTheSameUser) {
  TestServer server(WithWhoAmI());
  HttpClient client(server.Port());
  const Tokens t = server.SignUp();
  // The same request is made once as a form and once as JSON, and both must be understood.
  for (const auto& [body, type] : std::vector<std::pair<std::string, std::string>>{
           {"grant_type=refresh_token&refresh_token=" + t.RefreshToken, "application/x-www-form-urlencoded"},
           {json{{"grant_type", "refresh_token"}, {"refresh_token", t.RefreshToken}}.dump(), "application/json"}}) {
    const auto res = Refresh(client, body, type);
    ASSERT_EQ(res.Status, 200) << res.Body;
    const auto fresh = res.Json();
    EXPECT_EQ(fresh["user_id"], t.Uid);
    EXPECT_EQ(fresh["expires_in"], "3600");
    // Refreshing hands back the same refresh token and does not use it up; the second pass of this
    // loop depends on that.
    EXPECT_EQ(fresh["refresh_token"], t.RefreshToken);
    EXPECT_EQ(client.Call("whoami", json::object(), fresh["id_token"]).Json()["result"]["uid"], t.Uid);
  }
}

TEST(AuthSignIn, BadRefreshRequestsAreRefusedByName) {
  TestServer server;
  HttpClient client(server.Port());
  const Tokens t = server.SignUp();
  // An id token does not pass as a refresh token, and a valid refresh token does not make up for a
  // wrong grant type. "%zz" is not a valid percent escape, so that body fails as a form.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"grant_type=refresh_token&refresh_token=nope", "INVALID_REFRESH_TOKEN"},
      {"grant_type=refresh_token&refresh_token=" + t.IdToken, "INVALID_REFRESH_TOKEN"},
      {"grant_type=refresh_token", "MISSING_REFRESH_TOKEN"},
      {"grant_type=password&refresh_token=" + t.RefreshToken, "INVALID_GRANT_TYPE"},
      {"grant_type=refresh_token&refresh_token=%zz", "INVALID_FORM_PAYLOAD"}};
  for (const auto& [body, name] : cases) {
    const auto res = Refresh(client, body);
    EXPECT_EQ(res.Status, 400) << body;
    EXPECT_EQ(res.Json()["error"]["message"], name) << body;
    EXPECT_EQ(res.Json()["error"]["status"], "INVALID_ARGUMENT") << body;
  }
  // Revoked refresh tokens stop working.
  server.Server().Auth().Revoke(t.Uid);
  // A revoked token gets the same message as an unknown one.
  EXPECT_EQ(Refresh(client, "grant_type=refresh_token&refresh_token=" + t.RefreshToken).Json()["error"]["message"],
            "INVALID_REFRESH_TOKEN");
}

// Replaces the payload of a token while keeping its header and signature.
std::string WithPayload(const std::string& token, const json& payload) {
  // A token is header, payload and signature joined by dots. The first and last dot enclose the
  // payload, and the tail taken from the last dot keeps that dot with the signature.
  const auto dot1 = token.find('.'), dot2 = token.rfind('.');
  return token.substr(0, dot1) + "." + srv::Base64UrlEncode(payload.dump()) + token.substr(dot2);
}

// The token with one character of its signature changed.
std::string Tampered(std::string token) {
  // A character inside the signature is changed, not the last one, because part of the last one
  // decodes to nothing and a change there might leave the bytes equal.
  char& c = token[token.size() - 10];
  // Swapping to "B" when the character is already "A" makes sure the token really differs.
  c = c == 'A' ? 'B' : 'A';
  return token;
}

// The token with the last character of its signature moved to the next one of the alphabet: it differs
// only in bits that decode to nothing (a 32-byte signature leaves 2 of its 258 bits unused).
std::string ReSpelled(std::string token) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  char& last = token.back();
  // In a canonical signature the two unused bits are zero, so the last character sits at a
  // multiple of 4 in the alphabet, at most 60. The next index therefore exists and sets just the
  // lowest unused bit.
  last = kAlphabet[kAlphabet.find(last) + 1];
  return token;
}

TEST(AuthTokens, Base64UrlAcceptsOnlyTheCanonicalSpelling) {
  std::string out;
  // Two characters hold 12 bits: 8 make the "A" and 4 are left over, which must be zero.
  EXPECT_TRUE(srv::Base64UrlDecode("QQ", out));
  EXPECT_EQ(out, "A");
  EXPECT_TRUE(srv::Base64UrlDecode("QUI", out));
  EXPECT_EQ(out, "AB");
  // "QR" and "QUJ" would decode to the same bytes as "QQ" and "QUI" but leave a leftover bit set,
  // as "QUF" does too. A lone "Q" has only 6 bits, less than a byte, and "=" and "+" do not belong
  // to this unpadded alphabet.
  for (const char* text : {"QR", "QUF", "QUJ", "Q", "QQ=", "Q+Q"}) EXPECT_FALSE(srv::Base64UrlDecode(text, out)) << text;
}

TEST(AuthTokens, MissingMalformedForgedExpiredAndRevokedTokensAreRefused) {
  TestServer server(WithWhoAmI());
  HttpClient client(server.Port());
  const Tokens t = server.SignUp();
  const Tokens other = server.SignUp();
  std::string payloadText;
  // Cuts out the text between the two dots, so that the altered tokens below start from a payload
  // the server itself issued.
  ASSERT_TRUE(srv::Base64UrlDecode(t.IdToken.substr(t.IdToken.find('.') + 1, t.IdToken.rfind('.') - t.IdToken.find('.') - 1), payloadText));
  json payload = json::parse(payloadText);
  json stolen = payload;
  // Names another existing user while the old signature is kept, which then no longer fits the
  // payload.
  stolen["sub"] = other.Uid;
  srv::Storage spareStore(server.DataDir() / "spare.db", false);
  // A second issuer with its own store and a different key. Its token for the same user is well
  // formed, so the signature is what gives it away.
  srv::Auth foreign(spareStore, "another-secret-of-enough-length", "orvane", std::chrono::seconds(3600), [] { return std::chrono::system_clock::now(); });
  // Ends in a dot with nothing after it: three parts, the last one empty. It is refused for its
  // algorithm before the signature matters.
  const std::string unsignedToken = srv::Base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + srv::Base64UrlEncode(payload.dump()) + ".";

  struct Case {
    std::string Header;  // the Authorization header; "" sends none
    std::string Reason;
  };
  // The reasons tell the stages of checking apart: no token, a header of another scheme, a token
  // of the wrong shape, an algorithm that is not accepted, and a signature that does not match.
  // "Bearer " with nothing behind it counts as no token.
  const std::vector<Case> cases = {
      {"", "missing id token"},
      {"Basic dXNlcjpwYXNz", "malformed Authorization header"},
      {"Bearer ", "missing id token"},
      {"Bearer not-a-token", "malformed id token"},
      {"Bearer a.b.c.d", "malformed id token"},
      {"Bearer " + unsignedToken, "unsupported algorithm"},
      {"Bearer " + WithPayload(t.IdToken, stolen), "signature is invalid"},
      {"Bearer " + foreign.IssueIdToken(t.Uid), "signature is invalid"},
      {"Bearer " + Tampered(t.IdToken), "signature is invalid"},
      // The same signature bytes spelled with the unused low bits of its last character set.
      {"Bearer " + ReSpelled(t.IdToken), "malformed id token"},
  };
  for (const auto& c : cases) {
    Headers headers = {{"Content-Type", "application/json"}};
    if (!c.Header.empty()) headers.emplace_back("Authorization", c.Header);
    const auto call = client.Request(http::verb::post, "/functions/whoami", R"({"data":{}})", headers);
    EXPECT_EQ(call.Status, 401) << c.Header;
    EXPECT_EQ(call.Json()["error"]["status"], "UNAUTHENTICATED");
    EXPECT_NE(call.Json()["error"]["message"].get<std::string>().find(c.Reason), std::string::npos) << call.Body;
    // Removes Content-Type, the first header, since the read has no body; Authorization stays if
    // the case has one.
    headers.erase(headers.begin());
    const auto read = client.Request(http::verb::get, "/.json?ns=orvane-ranking", "", headers);
    EXPECT_EQ(read.Status, 401) << c.Header;
    // The database side gives its error as a plain string, while functions answer with an object
    // holding status and message.
    EXPECT_NE(read.Json()["error"].get<std::string>().find(c.Reason), std::string::npos) << read.Body;
  }
  // The token also works as ?auth=, until it expires on the server's clock.
  EXPECT_EQ(client.Get("ranking", "", "").Status, 401);
  EXPECT_EQ(client.Request(http::verb::get, "/.json?ns=orvane-ranking&auth=" + t.IdToken).Status, 200);
  // Tokens last 3600 seconds, so one second more is past the end. Moving the server's clock avoids
  // a real wait.
  server.Clock().Advance(std::chrono::seconds(3601));
  const auto expired = client.Call("whoami", json::object(), t.IdToken);
  EXPECT_EQ(expired.Status, 401);
  EXPECT_EQ(expired.Json()["error"]["message"], "id token has expired");
  EXPECT_EQ(client.Get("ranking", "", t.IdToken).Json()["error"], "id token has expired");
  // A revoked user's current tokens stop working at once.
  const Tokens fresh = server.SignUp();
  // A fresh user is needed because the first token has expired by now. The call succeeds before
  // the revocation, so the refusal after it has no other cause.
  EXPECT_EQ(client.Call("whoami", json::object(), fresh.IdToken).Status, 200);
  server.Server().Auth().Revoke(fresh.Uid);
  EXPECT_EQ(client.Call("whoami", json::object(), fresh.IdToken).Json()["error"]["message"], "id token was revoked");
}

TEST(AuthSecret, TheGeneratedSecretIsKeptOwnerOnlyAndSurvivesARestart) {
  TestServer server(WithWhoAmI());
  const Tokens t = server.SignUp();
  const auto secretFile = server.DataDir() / "data" / "server-secret";
  ASSERT_TRUE(std::filesystem::exists(secretFile));
  // The mask leaves just the nine permission bits and the owner execute, group and other bits must
  // all be off: read and write for the owner, 0600.
  EXPECT_EQ(std::filesystem::status(secretFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Refresh tokens are stored as hashes only.
  for (const auto& entry : std::filesystem::directory_iterator(server.DataDir() / "data")) {
    // Files are read as raw bytes, databases included, so the refresh token would be found
    // wherever it was stored in clear.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(t.RefreshToken), std::string::npos) << entry.path();
  }
  server.Restart();
  // The client is made after the restart so that it takes the port the restarted server reports.
  HttpClient client(server.Port());
  // The old id token still verifies, so the secret was read back from its file and not generated
  // anew; the refresh below shows that the stored token hashes survived as well.
  EXPECT_EQ(client.Call("whoami", json::object(), t.IdToken).Json()["result"]["uid"], t.Uid);
  EXPECT_EQ(Refresh(client, "grant_type=refresh_token&refresh_token=" + t.RefreshToken).Status, 200);
}

}  // namespace
}  // namespace srvtest
