// The test server wrapper and the loopback certificate.
#include "tests/platform/net/support/net_fixture.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace nettest {

Backend::Backend(Configure configure)
    : _server([this, configure](srv::ServerOptions& o) {
        o.Port = _port;
        o.KeepAliveInterval = std::chrono::milliseconds(200);
        if (configure) configure(o);
      }) {
  _port = _server.Port();
}

net::Settings Backend::ClientSettings(const std::filesystem::path& userFile) {
  net::Settings s;
  s.Server = net::ServerAddress{Tls() ? "https" : "http", "127.0.0.1", _port};
  s.UserFile = userFile;
  s.ConnectTimeout = std::chrono::seconds(5);
  s.RequestTimeout = std::chrono::seconds(10);
  s.ReconnectDelay = std::chrono::milliseconds(20);
  s.MaxReconnectDelay = std::chrono::milliseconds(200);
  srvtest::FakeClock* clock = &_server.Clock();
  s.Now = [clock] { return clock->Now(); };
  return s;
}

std::pair<std::filesystem::path, std::filesystem::path> WriteLoopbackCertificate(const std::filesystem::path& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("cannot make a test certificate");
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("orvane test"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("cannot make a certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert, key, EVP_sha256());
  const auto certPath = dir / "loopback-cert.pem", keyPath = dir / "loopback-key.pem";
  FILE* c = std::fopen(certPath.c_str(), "w");
  FILE* k = std::fopen(keyPath.c_str(), "w");
  if (!c || !k) throw std::runtime_error("cannot write a test certificate");
  PEM_write_X509(c, cert);
  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(c);
  std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return {certPath, keyPath};
}

}  // namespace nettest
