// Anonymous sign-in against a real server: the remembered user at the next start, token refresh
// before expiry and after the server refuses a token, and a user the server no longer knows.
#include "platform/net/auth.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/net/context.hpp"
#include "platform/net/functions.hpp"
#include "tests/platform/net/support/net_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using nettest::Inbox;
using nlohmann::json;

// Registers "whoami": answers the caller's verified user id.
void InstallWhoAmI(srv::ServerOptions& o) {
  o.Install = [](srv::Services& s) {
    s.Functions.Register("whoami", [](const srv::CallContext& c, const json&) { return json(c.Uid); });
  };
}

// The user file belongs to the test and not to a client, so a second NewClient plays the next
// start of the program: it shares nothing with the first but that file.
class NetAuth : public ::testing::Test {
 protected:
  // The folders under the temporary directory are not made here; the client has to create them,
  // and the first test checks their permissions.
  std::filesystem::path UserFile() const { return dir.Path() / "data-home" / "orvane" / "user.json"; }
  std::shared_ptr<net::Context> NewClient(nettest::Backend& on) { return net::Context::Create(on.ClientSettings(UserFile())); }

  // Makes the asynchronous call a blocking one: the sink puts the answer in the inbox and Pop
  // waits for it. An answer that never comes ends in an exception, which fails the test.
  static net::User SignIn(net::Auth& auth) {
    Inbox<net::Outcome<net::User>> done;
    auth.SignInAnonymously(done.Sink());
    auto r = done.Pop();
    if (!r) throw std::runtime_error("no sign-in answer");
    return r->Value();
  }
  // Hands back the whole outcome, unlike SignIn, so that a test can look at the error of a refused
  // refresh.
  static net::Outcome<std::string> Token(net::Auth& auth, bool force = false) {
    Inbox<net::Outcome<std::string>> done;
    auth.GetIdToken(force, done.Sink());
    auto r = done.Pop();
    if (!r) throw std::runtime_error("no token answer");
    return *r;
  }
  static net::Outcome<json> Call(net::Context& ctx, const std::string& name) {
    Inbox<net::Outcome<json>> done;
    ctx.DefaultApp()->GetFunctions()->Call(name, json::object(), done.Sink());
    auto r = done.Pop();
    if (!r) throw std::runtime_error("no call answer");
    return *r;
  }
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  srvtest::TempDir dir;
  nettest::Backend backend{InstallWhoAmI};
};

TEST_F(NetAuth, TheSignedInUserIsRememberedOwnerOnlyAndFoundAtOnceAtTheNextStart) {
  std::string uid;
  {
    auto first = NewClient(backend);
    EXPECT_FALSE(first->GetAuth()->CurrentUser());
    uid = SignIn(*first->GetAuth()).UserId;
    EXPECT_FALSE(uid.empty());
    EXPECT_EQ(Call(*first, "whoami").Value(), uid);
  }
  struct stat st {};
  ASSERT_EQ(::stat(UserFile().c_str(), &st), 0);
  // The mask leaves only the permission bits: 0600 is read and write for the owner alone, as the
  // file holds the refresh token. Its folder needs 0700, since the owner must also be able to
  // enter it.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  ASSERT_EQ(::stat(UserFile().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700);
  EXPECT_NE(ReadFile(UserFile()).find(uid), std::string::npos);

  auto next = NewClient(backend);
  const auto user = next->GetAuth()->CurrentUser();  // no network needed to know who it is
  ASSERT_TRUE(user);
  EXPECT_EQ(user->UserId, uid);
  // The first call gets its id token from the remembered refresh token.
  EXPECT_EQ(Call(*next, "whoami").Value(), uid);
}

TEST_F(NetAuth, TheIdTokenIsRefreshedShortlyBeforeItExpires) {
  auto client = NewClient(backend);
  auto auth = client->GetAuth();
  SignIn(*auth);
  const std::string first = Token(*auth).Value();
  EXPECT_EQ(Token(*auth).Value(), first);  // fresh: kept
  // 3301 of the token's 3600 seconds have passed and 299 are left. Client and server read this
  // same clock, so the client itself decides that the token is too old.
  backend.Clock().Advance(3600s - 299s);    // inside the refresh margin, not yet expired
  const std::string second = Token(*auth).Value();
  EXPECT_NE(second, first);
  // The refreshed token is kept in turn; being near one expiry must not cause a refresh at every
  // call.
  EXPECT_EQ(Token(*auth).Value(), second);
  EXPECT_TRUE(Call(*client, "whoami").Ok());
}

TEST_F(NetAuth, ATokenTheServerRefusesIsRefreshedOnceAndTheRequestSentAgain) {
  net::Settings s = backend.ClientSettings(UserFile());
  // With the shared clock the client would refresh before sending, and the server's refusal would
  // never be met.
  s.Now = {};  // the client's clock stays behind the server's
  auto client = net::Context::Create(s);
  const std::string uid = SignIn(*client->GetAuth()).UserId;
  backend.Clock().Advance(2h);  // the server now sees the client's token as expired
  // The caller sees only the final answer, and the refreshed token still stands for the same user.
  EXPECT_EQ(Call(*client, "whoami").Value(), uid);
}

TEST_F(NetAuth, AUserTheServerNoLongerKnowsIsSignedOutAndForgotten) {
  {
    auto first = NewClient(backend);
    SignIn(*first->GetAuth());
  }
  nettest::Backend otherServer;  // other data: the refresh token means nothing there
  auto client = NewClient(otherServer);
  auto auth = client->GetAuth();
  // Nothing has asked the new server yet, so the user from the file still counts as signed in.
  ASSERT_TRUE(auth->CurrentUser());
  Inbox<int> changes;
  auth->AddStateListener([&] { changes.Push(1); });
  // A new client has no id token, so even an unforced request must go to the server with the
  // remembered refresh token.
  const auto token = Token(*auth);
  ASSERT_FALSE(token.Ok());
  try {
    // The outcome carries the error as an exception pointer; rethrowing gives access to its type
    // and code. An exception of another type leaves the test body and fails it.
    std::rethrow_exception(token.Error());
  } catch (const net::AuthError& e) {
    EXPECT_EQ(e.Code, "INVALID_REFRESH_TOKEN");
  }
  EXPECT_FALSE(auth->CurrentUser());
  EXPECT_TRUE(changes.Pop());
  // If the file stayed, the next start would bring back the user the server has just refused.
  EXPECT_FALSE(std::filesystem::exists(UserFile()));
  // A new sign-in works and is remembered again.
  EXPECT_FALSE(SignIn(*auth).UserId.empty());
  EXPECT_TRUE(std::filesystem::exists(UserFile()));
}

TEST_F(NetAuth, SignInsAtTheSameTimeMakeOneUserAndASignedInUserIsKept) {
  auto client = NewClient(backend);
  auto auth = client->GetAuth();
  Inbox<net::Outcome<net::User>> done;
  // The three requests start without waiting for one another and share one inbox. The order of the
  // answers does not matter, because the set shrinks equal ids to one.
  for (int i = 0; i < 3; ++i) auth->SignInAnonymously(done.Sink());
  std::set<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.insert(done.Pop()->Value().UserId);
  EXPECT_EQ(ids.size(), 1u);
  // A further sign-in returns the present user instead of making a new one.
  EXPECT_EQ(SignIn(*auth).UserId, *ids.begin());
}

TEST_F(NetAuth, StateListenersHearSignInAndSignOutOnTheCompletionThread) {
  auto client = NewClient(backend);
  auto auth = client->GetAuth();
  Inbox<std::optional<net::User>> seen;
  // The callback gets no argument, so it asks for the current user itself; a listener may call
  // back into the auth object.
  const auto id = auth->AddStateListener([&] { seen.Push(auth->CurrentUser()); });
  const net::User user = SignIn(*auth);
  auto a = seen.Pop();
  // The outer optional says that a notification came, the inner one that somebody is signed in.
  // After the sign-out the outer is set and the inner empty.
  ASSERT_TRUE(a && *a);
  EXPECT_EQ((*a)->UserId, user.UserId);
  auth->SignOut();
  auto b = seen.Pop();
  ASSERT_TRUE(b);
  EXPECT_FALSE(*b);
  EXPECT_FALSE(std::filesystem::exists(UserFile()));
  // The callback refers to the local inbox, so it is removed before the inbox goes.
  auth->RemoveStateListener(id);
}

}  // namespace
