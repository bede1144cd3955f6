// Anonymous sign-in: users, HMAC-SHA256 signed id tokens, refresh tokens stored as hashes.
#pragma once

#include "server/core/services.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <shared_mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace srv {

class Store;

// An id token that is refused; the message says why ("id token has expired", ...).
struct TokenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A refused sign-in or refresh: HTTP code, error name ("INVALID_REFRESH_TOKEN") and canonical status.
struct AuthError : std::runtime_error {
  AuthError(int code, std::string name, std::string status)
      : std::runtime_error(name), Code(code), Name(std::move(name)), Status(std::move(status)) {}
  int Code;
  std::string Name;
  std::string Status;
};

// What a sign-up or a refresh hands out.
struct IssuedTokens {
  std::string Uid;
  std::string IdToken;
  std::string RefreshToken;
  std::int64_t ExpiresIn = 0;  // seconds
};

// A verified id token.
struct VerifiedToken {
  std::string Uid;
  std::chrono::system_clock::time_point Expiry;
};

class Auth {
 public:
  // `secret` signs the id tokens; `audience` is the project id; `lifetime` of an id token; `now` the clock.
  Auth(Store& storage, std::string secret, std::string audience, std::chrono::seconds lifetime, Clock now);

  // Creates a new anonymous user and its tokens.
  IssuedTokens SignUp();
  // A new id token for a refresh token (the refresh token stays the same). Throws AuthError.
  IssuedTokens Refresh(std::string_view refreshToken);
  // Checks signature, audience, expiry, the user and revocation. Throws TokenError.
  VerifiedToken Verify(std::string_view idToken) const;
  // The same without asking the store: nullopt for a user known so far only to a store shared with
  // other servers, whom Verify would look up there (so a thread that must not wait can call it).
  std::optional<VerifiedToken> VerifyHere(std::string_view idToken) const;
  // Revokes the user's refresh tokens and every id token issued to it until now.
  void Revoke(const std::string& uid);
  // A signed id token for an existing user (used by SignUp and Refresh).
  std::string IssueIdToken(const std::string& uid) const;

 private:
  std::optional<VerifiedToken> Check(std::string_view idToken, bool askStore) const;
  Store& _storage;
  const std::string _secret;
  const std::string _audience;
  const std::chrono::seconds _lifetime;
  const Clock _now;
  mutable std::shared_mutex _mutex;
  mutable std::unordered_map<std::string, std::int64_t> _validSince;  // uid -> seconds; every known user
};

// The signing secret kept in `dataDir`/server-secret (owner-only), created with 32 random bytes
// when the file does not exist yet.
std::string LoadOrCreateSecret(const std::filesystem::path& dataDir);

// Reads a secret from the first line of a file; throws when it is missing or shorter than 16 bytes.
std::string ReadSecretFile(const std::filesystem::path& file);

// Helpers shared with the tests and the transport.
std::string Base64UrlEncode(std::string_view bytes);
// Unpadded base64url; false for any other character, a length that cannot be, or a last character
// whose unused bits are not zero (only the canonical spelling of a byte string is accepted).
bool Base64UrlDecode(std::string_view text, std::string& out);
std::string Sha256Hex(std::string_view bytes);
std::string RandomBytes(std::size_t n);

}  // namespace srv
