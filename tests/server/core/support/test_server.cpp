// A real server for tests.
#include "tests/server/core/support/test_server.hpp"

#include "server/core/log.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace srvtest {

TempDir::TempDir() {
  // A writable array, because mkdtemp replaces the X characters in place with the name it made.
  char pattern[] = "/tmp/orvane-srv-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  _path = pattern;
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

// The callback is kept, not just called, because each Restart builds fresh options and applies it
// again.
TestServer::TestServer(Configure configure) : _configure(std::move(configure)) { Start(); }

TestServer::~TestServer() { Stop(); }

void TestServer::Start() {
  srv::Log().set_level(spdlog::level::warn);
  srv::ServerOptions options;
  options.DataDir = _dir.Path() / "data";
  options.IoThreads = 2;
  options.Workers = 2;
  options.RequestTimeout = std::chrono::seconds(5);
  options.WriteTimeout = std::chrono::seconds(5);
  // The lambda shares ownership of the clock, which belongs to the fixture and not to the server.
  // Time that a test has advanced therefore stays advanced across a Restart.
  options.Now = [clock = _clock] { return clock->Now(); };
  // Runs after the defaults above, so a test can override any of them.
  if (_configure) _configure(options);
  _server = std::make_unique<srv::Server>(std::move(options));
  // The port may differ after a Restart, so clients have to be made with the new Port().
  _port = _server->Start();
}

// May be called twice, as when a test stops the server and the destructor follows. Until a
// Restart, Server() and Db() have nothing to refer to.
void TestServer::Stop() {
  if (_server) _server->Stop();
  _server.reset();
}

void TestServer::Restart() {
  Stop();
  Start();
}

Tokens TestServer::SignUp() {
  HttpClient client(_port, _server->Tls());
  auto res = client.Request(boost::beast::http::verb::post, "/v1/accounts:signUp", R"({"returnSecureToken":true})",
                            {{"Content-Type", "application/json"}});
  if (res.Status != 200) throw std::runtime_error("sign-up failed: " + res.Body);
  const auto body = res.Json();
  return {body.at("localId"), body.at("idToken"), body.at("refreshToken")};
}

std::pair<std::filesystem::path, std::filesystem::path> WriteSelfSignedCertificate(const std::filesystem::path& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("cannot make a test certificate");
  // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Starts a minute in the past, so a small clock difference does not make the certificate not yet
  // valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  // Names the address and marks itself a CA, so that a client that verifies can trust it as its own anchor.
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("cannot make a certificate extension");
    // The certificate takes a copy, so the extension is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // The signature covers all the fields set above, so signing has to come after them.
  X509_sign(cert, key, EVP_sha256());
  const auto certPath = dir / "cert.pem", keyPath = dir / "key.pem";
  FILE* c = std::fopen(certPath.c_str(), "w");
  FILE* k = std::fopen(keyPath.c_str(), "w");
  if (!c || !k) throw std::runtime_error("cannot write a test certificate");
  PEM_write_X509(c, cert);
  // No cipher and no passphrase: the key is written unencrypted and can be loaded without a
  // prompt.
  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(c);
  std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return {certPath, keyPath};
}

}  // namespace srvtest
