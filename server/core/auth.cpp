// Anonymous sign-in and id tokens (compact JWS, HS256).
#include "server/core/auth.hpp"

#include "server/core/cluster.hpp"
#include "server/core/log.hpp"
#include "server/core/storage.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

namespace srv {

using nlohmann::json;

namespace {

// Issues id tokens signed with HMAC-SHA256, checks them, and supplies the secret that signs them.
// Signing up stores the user with a hash of a refresh token, and that token can later be exchanged
// for new id tokens. Both ways of verifying share one check, which tests form, signature, claims,
// expiry and revocation in that order. The map of earliest valid issue times is filled from the
// store on construction and guarded by a shared mutex.
constexpr char kIssuer[] = "orvane-server";
// Limits refresh tokens and id tokens alike, before any hashing or decoding is done on them.
constexpr std::size_t kMaxTokenBytes = 4096;

std::int64_t Seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Returns the raw 32-byte digest, not hex. It may contain zero bytes, so the string is built from
// the reported length.
std::string Hmac(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

// A user id: 28 letters and digits.
std::string NewUid() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  char uid[28];
  std::size_t n = 0;
  while (n < sizeof uid) {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("the random generator failed");
    for (unsigned char b : bytes) {
      // 248 is 4 * 62, so each symbol has exactly four byte values. Keeping 248 to 255 would make
      // A to H likelier than the rest. Skipped bytes can leave the id short, and the outer loop
      // then draws another 32.
      if (b >= 248) continue;  // keeps the choice uniform over 62 symbols
      uid[n++] = kAlphabet[b % 62];
      if (n == sizeof uid) break;
    }
  }
  return std::string(uid, sizeof uid);
}

}  // namespace

std::string RandomBytes(std::size_t n) {
  std::string out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("the random generator failed");
  return out;
}

// Writes no '=' padding: one leftover byte becomes two characters and two become three, so 32
// bytes give 43 characters.
std::string Base64UrlEncode(std::string_view bytes) {
  static constexpr char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                            (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kTable[(v >> 18) & 63]);
    out.push_back(kTable[(v >> 12) & 63]);
    out.push_back(kTable[(v >> 6) & 63]);
    out.push_back(kTable[v & 63]);
  }
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    out.push_back(kTable[(v >> 18) & 63]);
    out.push_back(kTable[(v >> 12) & 63]);
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out.push_back(kTable[(v >> 18) & 63]);
    out.push_back(kTable[(v >> 12) & 63]);
    out.push_back(kTable[(v >> 6) & 63]);
  }
  return out;
}

// On false, `out` may hold a partly decoded prefix and must not be used. Empty text decodes to an
// empty string and succeeds.
bool Base64UrlDecode(std::string_view text, std::string& out) {
  out.clear();
  // One character beyond a multiple of four carries only 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return false;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '-') v = 62;
    else if (c == '_') v = 63;
    else return false;
    // Old bits are never cleared; they shift out of the top, and only the lowest `bits` bits still
    // matter. For "QQ" (16, 16) the value is 1040: shifted right by 4 it gives 65, 'A', and the 4
    // bits left are zero. "QR" gives 1041, leaves a 1 and is refused.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // The bits of the last character that hold no byte must be zero: one text per byte string, so a
  // token cannot be re-spelled into another accepted token.
  return (acc & ((1u << bits) - 1)) == 0;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

Auth::Auth(Store& storage, std::string secret, std::string audience, std::chrono::seconds lifetime, Clock now)
    : _storage(storage), _secret(std::move(secret)), _audience(std::move(audience)), _lifetime(lifetime),
      _now(std::move(now)) {
  if (_secret.size() < 16) throw std::invalid_argument("the token secret must be at least 16 bytes long");
  for (auto& row : _storage.LoadUsers()) _validSince[row.Uid] = row.ValidSince;
}

// The signature covers the encoded text "header.payload", not the JSON, so Check can recompute it
// from the received characters without serializing anything again.
std::string Auth::IssueIdToken(const std::string& uid) const {
  const std::int64_t iat = Seconds(_now());
  const json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  const json payload = {{"iss", kIssuer},   {"aud", _audience},         {"sub", uid},
                        {"user_id", uid},   {"iat", iat},               {"exp", iat + _lifetime.count()},
                        {"provider_id", "anonymous"}};
  std::string signingInput = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(payload.dump());
  return signingInput + "." + Base64UrlEncode(Hmac(_secret, signingInput));
}

IssuedTokens Auth::SignUp() {
  IssuedTokens out;
  out.Uid = NewUid();
  out.RefreshToken = Base64UrlEncode(RandomBytes(32));
  // The store receives only the hash; the refresh token itself leaves in the result alone.
  // Inserting comes before the map update, so a failed insert leaves no user known only in memory.
  _storage.InsertUser(out.Uid, Seconds(_now()), Sha256Hex(out.RefreshToken));
  {
    std::unique_lock lock(_mutex);
    // Zero means nothing has been revoked: every issue time from the epoch onwards passes.
    _validSince[out.Uid] = 0;
  }
  out.IdToken = IssueIdToken(out.Uid);
  out.ExpiresIn = _lifetime.count();
  return out;
}

// Looks the token up by its hash and hands the same refresh token back, so only the id token is
// new. Oversized and unknown tokens get the same error.
IssuedTokens Auth::Refresh(std::string_view refreshToken) {
  if (refreshToken.empty()) throw AuthError(400, "MISSING_REFRESH_TOKEN", "INVALID_ARGUMENT");
  if (refreshToken.size() > kMaxTokenBytes) throw AuthError(400, "INVALID_REFRESH_TOKEN", "INVALID_ARGUMENT");
  auto uid = _storage.FindRefreshToken(Sha256Hex(refreshToken));
  if (!uid) throw AuthError(400, "INVALID_REFRESH_TOKEN", "INVALID_ARGUMENT");
  IssuedTokens out;
  out.Uid = *uid;
  out.RefreshToken = std::string(refreshToken);
  out.IdToken = IssueIdToken(out.Uid);
  out.ExpiresIn = _lifetime.count();
  return out;
}

// Dereferencing is sound because Check returns nullopt only when askStore is false; otherwise it
// returns a value or throws.
VerifiedToken Auth::Verify(std::string_view token) const { return *Check(token, true); }

// An empty result means that the token passed signature, claims and expiry but its user is not in
// this server's map, so only the store can decide. Bad tokens still throw.
std::optional<VerifiedToken> Auth::VerifyHere(std::string_view token) const { return Check(token, false); }

std::optional<VerifiedToken> Auth::Check(std::string_view token, bool askStore) const {
  if (token.empty()) throw TokenError("missing id token");
  if (token.size() > kMaxTokenBytes) throw TokenError("malformed id token");
  const auto dot1 = token.find('.');
  // Without a first dot, dot2 is npos as well, so the next test covers both zero dots and one.
  // Exactly two are accepted.
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : token.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos)
    throw TokenError("malformed id token");
  std::string headerText, payloadText, signature;
  if (!Base64UrlDecode(token.substr(0, dot1), headerText) ||
      !Base64UrlDecode(token.substr(dot1 + 1, dot2 - dot1 - 1), payloadText) ||
      !Base64UrlDecode(token.substr(dot2 + 1), signature))
    throw TokenError("malformed id token");
  json header, payload;
  try {
    header = json::parse(headerText);
    payload = json::parse(payloadText);
  } catch (const json::exception&) {
    throw TokenError("malformed id token");
  }
  // The algorithm is fixed here and not chosen by the token. A missing "alg" reads as null and is
  // refused too.
  if (!header.is_object() || header.value("alg", json()) != "HS256") throw TokenError("malformed id token: unsupported algorithm");
  const std::string expected = Hmac(_secret, token.substr(0, dot2));
  // Sizes must match first, since CRYPTO_memcmp reads the same length from both. Its running time
  // does not reveal where the first difference lies. No claim is used before this passes.
  if (signature.size() != expected.size() || CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0)
    throw TokenError("id token signature is invalid");
  if (!payload.is_object()) throw TokenError("malformed id token");
  // Missing claims become null and then fail the type tests below.
  const json sub = payload.value("sub", json()), exp = payload.value("exp", json()), iat = payload.value("iat", json());
  if (!sub.is_string() || !exp.is_number_integer() || !iat.is_number_integer()) throw TokenError("malformed id token");
  if (payload.value("aud", json()) != _audience || payload.value("iss", json()) != kIssuer)
    throw TokenError("id token was issued for another project");
  const auto expiry = exp.get<std::int64_t>();
  // The expiry second itself is already too late: with exp 1000, a token passes at 999 and fails
  // at 1000.
  if (expiry <= Seconds(_now())) throw TokenError("id token has expired");
  VerifiedToken out{sub.get<std::string>(), std::chrono::system_clock::time_point(std::chrono::seconds(expiry))};
  std::optional<std::int64_t> validSince;
  {
    std::shared_lock lock(_mutex);
    if (auto user = _validSince.find(out.Uid); user != _validSince.end()) validSince = user->second;
  }
  // Without a cluster the map is decisive and the store is not asked. The shared lock has been
  // released by now, so a store lookup does not hold up other threads.
  if (!validSince && _storage.Cluster()) {
    // A user signed up through another server sharing the store.
    if (!askStore) return std::nullopt;
    validSince = _storage.FindUser(out.Uid);
    if (validSince) {
      std::unique_lock add(_mutex);
      // emplace keeps an entry that another thread added meanwhile, so a newer time set by Revoke
      // is not overwritten by the older one read here.
      _validSince.emplace(out.Uid, *validSince);
    }
  }
  if (!validSince) throw TokenError("id token names an unknown user");
  if (iat.get<std::int64_t>() < *validSince) throw TokenError("id token was revoked");
  return out;
}

void Auth::Revoke(const std::string& uid) {
  // Tokens issued within the current second are refused too.
  const std::int64_t validSince = Seconds(_now()) + 1;
  // The store comes first: if it throws, the map stays unchanged. For a revocation in second 1000
  // both get 1001, so a token issued at 1000 fails and one issued at 1001 passes.
  _storage.RevokeUser(uid, validSince);
  std::unique_lock lock(_mutex);
  auto it = _validSince.find(uid);
  if (it != _validSince.end()) it->second = validSince;
}

// Uses only the first line, without its line ending, so "\n" and "\r\n" files give the same key.
// An empty file fails the length test.
std::string ReadSecretFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the secret file " + file.string());
  std::string secret;
  std::getline(in, secret);
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  if (secret.size() < 16) throw std::runtime_error("the secret in " + file.string() + " is shorter than 16 bytes");
  return secret;
}

std::string LoadOrCreateSecret(const std::filesystem::path& dataDir) {
  const auto file = dataDir / "server-secret";
  // An existing secret is always reused, because a new one would invalidate the signatures of all
  // id tokens already issued.
  if (std::filesystem::exists(file)) return ReadSecretFile(file);
  const std::string secret = Sha256Hex(RandomBytes(32));  // 64 hex digits of fresh randomness
  const auto temp = dataDir / "server-secret.tmp";
  // Mode 0600 limits a newly created file to its owner, and O_TRUNC discards what an interrupted
  // run left behind.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + temp.string());
  // The data is synced before the rename below, so the final name never refers to a half-written
  // secret. ReadSecretFile drops the newline again.
  const bool ok = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
                  ::write(fd, "\n", 1) == 1 && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) throw std::runtime_error("cannot write " + file.string());
  Log().info("generated a token secret file={}", file.string());
  return secret;
}

}  // namespace srv
