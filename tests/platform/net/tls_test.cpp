// HTTPS: the server's certificate is checked against the trust anchors and the host's address.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/net/auth.hpp"
#include "platform/net/context.hpp"
#include "platform/net/crash_reporting.hpp"
#include "platform/net/database.hpp"
#include "tests/platform/net/support/net_fixture.hpp"

namespace {

using nettest::Inbox;
using nlohmann::json;

// Runs a client against an HTTPS server whose certificate is made afresh in a temporary folder.
// One test trusts that certificate, signs in and receives a database event; the other leaves the
// trust file out and expects sign-in to fail with a network error. Results arrive through
// mailboxes, where an empty answer means a timeout. The last test needs no server and checks only
// the folder of the user file.
class NetTls : public ::testing::Test {
 protected:
  srvtest::TempDir dir;
  // Members are initialised in the order they are declared: the folder must exist before the
  // certificate is written, and both paths must be known before the server starts with them.
  std::pair<std::filesystem::path, std::filesystem::path> cert = srvtest::WriteSelfSignedCertificate(dir.Path());
  nettest::Backend backend{[this](srv::ServerOptions& o) {
    o.TlsCert = cert.first;
    o.TlsKey = cert.second;
  }};
};

TEST_F(NetTls, ACertificateFromTheTrustFileIsAcceptedAndListenersWork) {
  ASSERT_TRUE(backend.Tls());
  net::Settings s = backend.ClientSettings(dir.Path() / "user.json");
  // A self-signed certificate is its own issuer, so the server's certificate file can serve as the
  // trust anchor.
  s.CaFile = cert.first;
  auto client = net::Context::Create(s);
  Inbox<net::Outcome<net::User>> signedIn;
  client->GetAuth()->SignInAnonymously(signedIn.Sink());
  auto user = signedIn.Pop();
  ASSERT_TRUE(user && user->Ok()) << (user ? user->ErrorMessage() : "no answer");
  // Written straight into the server's store, so the value seen below must have travelled over the
  // client's encrypted listener.
  backend.Db("matches").Write("m1", json{{"Users", json::array({json{{"Id", user->Value().UserId}}})}});
  auto db = client->CreateApp("matches", {"orvane", "https://orvane-matches.localhost/"})->GetDatabase();
  Inbox<net::ValueEvent> events;
  auto listener = db->GetReference("m1").AddValueListener(events.Sink());
  auto first = events.Pop();
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->Error);
  EXPECT_EQ(first->Value["Users"][0]["Id"], user->Value().UserId);
  client->Shutdown();
}

TEST_F(NetTls, AnUntrustedCertificateFailsTheConnection) {
  // These are the same settings without CaFile, so nothing vouches for the self-signed
  // certificate.
  auto client = net::Context::Create(backend.ClientSettings(dir.Path() / "user.json"));
  Inbox<net::Outcome<net::User>> signedIn;
  client->GetAuth()->SignInAnonymously(signedIn.Sink());
  auto user = signedIn.Pop();
  ASSERT_TRUE(user);
  ASSERT_FALSE(user->Ok());
  // The failure arrives as a stored exception inside the outcome; rethrowing it is how its type is
  // checked.
  EXPECT_THROW(std::rethrow_exception(user->Error()), net::NetworkError);
  EXPECT_NE(user->ErrorMessage().find("TLS"), std::string::npos);
  EXPECT_FALSE(client->GetAuth()->CurrentUser());
}

TEST(NetStartUp, ThePrerequisiteCheckMakesTheUserFolderOrNamesWhatIsMissing) {
  srvtest::TempDir dir;
  struct Case {
    std::filesystem::path userFile;
    net::DependencyStatus want;
  };
  // A regular file stands where the second case needs a folder, so that folder cannot be made
  // whatever rights the test runs with.
  std::ofstream(dir.Path() / "a-file") << "x";
  const Case cases[] = {
      {dir.Path() / "new" / "folder" / "user.json", net::DependencyStatus::Available},
      {dir.Path() / "a-file" / "user.json", net::DependencyStatus::UnavailablePermission},
  };
  for (const Case& c : cases) {
    net::Settings s;
    s.UserFile = c.userFile;
    auto ctx = net::Context::Create(s);
    Inbox<net::DependencyStatus> done;
    net::CheckAndFixDependencies(ctx, done.Sink());
    // Pop gives an optional, so a timeout compares unequal to the wanted status and fails the
    // case.
    EXPECT_EQ(done.Pop(), c.want) << c.userFile;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "new" / "folder"));
}

}  // namespace
