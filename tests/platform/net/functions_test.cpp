// Callable functions against a real server: results, the function's own errors, refusals of the
// call, and the emulator address.
#include "platform/net/functions.hpp"

#include <gtest/gtest.h>

#include "platform/net/auth.hpp"
#include "platform/net/context.hpp"
#include "tests/platform/net/support/net_fixture.hpp"

namespace {

using nettest::Inbox;
using nlohmann::json;

// Calls named functions over a real connection and checks what comes back to the caller. The
// server gets a few tiny functions that return their input, tell which server ran them, or fail in
// two ways. In the fixture, Call waits for the outcome and Failure takes the error out of it.
// SetUp creates the client without signing in, so a test that wants its calls accepted runs SignIn
// first.
void InstallTestFunctions(srv::ServerOptions& o, std::string where) {
  o.Install = [where](srv::Services& s) {
    s.Functions.Register("echo", [](const srv::CallContext&, const json& data) { return data; });
    s.Functions.Register("where", [where](const srv::CallContext&, const json&) { return json(where); });
    s.Functions.Register("refuse", [](const srv::CallContext&, const json&) -> json {
      throw srv::FunctionError("FAILED_PRECONDITION", "The match has ended.");
    });
    // An ordinary exception, unlike a FunctionError, must not pass its text on: the caller gets
    // only the code Internal and the words "internal error".
    s.Functions.Register("crash", [](const srv::CallContext&, const json&) -> json {
      throw std::runtime_error("secret detail");
    });
  };
}

class NetFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    client = net::Context::Create(backend.ClientSettings(dir.Path() / "user.json"));
    functions = client->DefaultApp()->GetFunctions();
  }
  void SignIn() {
    Inbox<net::Outcome<net::User>> done;
    client->GetAuth()->SignInAnonymously(done.Sink());
    ASSERT_TRUE(done.Pop()->Ok());
  }
  net::Outcome<json> Call(const std::string& name, json data = json::object()) {
    Inbox<net::Outcome<json>> done;
    functions->Call(name, std::move(data), done.Sink());
    auto r = done.Pop();
    // Thrown because the ASSERT macros work only in functions that return void.
    if (!r) throw std::runtime_error("no answer from " + name);
    return *r;
  }
  // The error is held as an exception pointer, so it is rethrown to get at its type. An error of
  // another kind is recorded as a failure.
  static net::FunctionsError Failure(const net::Outcome<json>& o) {
    try {
      std::rethrow_exception(o.Error());
    } catch (const net::FunctionsError& e) {
      return e;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a functions error: " << e.what();
    }
    // Reached only after that failure has been recorded; the code Ok matches none of the codes the
    // tests expect.
    return net::FunctionsError(net::FunctionsErrorCode::Ok, "");
  }

  srvtest::TempDir dir;
  nettest::Backend backend{[](srv::ServerOptions& o) { InstallTestFunctions(o, "main"); }};
  std::shared_ptr<net::Context> client;
  std::shared_ptr<net::Functions> functions;
};

TEST_F(NetFunctions, AResultComesBackAsTheFunctionReturnedIt) {
  SignIn();
  // Mixes text, null, a number and a boolean, as each must keep its JSON type both ways.
  const json params = {{"matchType", "matches"}, {"spellArg", nullptr}, {"spellMana", 3}, {"ok", true}};
  EXPECT_EQ(Call("echo", params).Value(), params);
}

TEST_F(NetFunctions, ACallAfterTheServerDroppedTheKeptConnectionGoesOutOnAFreshOne) {
  SignIn();
  EXPECT_EQ(Call("echo", json{{"n", 1}}).Value(), (json{{"n", 1}}));  // leaves an idle connection
  backend.Restart();  // closes it on the server's side
  // The closed connection must not reach the caller as an error.
  EXPECT_EQ(Call("echo", json{{"n", 2}}).Value(), (json{{"n", 2}}));
}

TEST_F(NetFunctions, FailuresCarryTheirCanonicalCodeAndMessage) {
  SignIn();
  struct Case {
    const char* name;
    net::FunctionsErrorCode code;
    const char* message;
  };
  // The last name is not registered, so that answer comes from the server and not from a function.
  const Case cases[] = {
      {"refuse", net::FunctionsErrorCode::FailedPrecondition, "The match has ended."},
      {"crash", net::FunctionsErrorCode::Internal, "internal error"},
      {"missing", net::FunctionsErrorCode::NotFound, "no function is named missing"},
  };
  for (const Case& c : cases) {
    const auto out = Call(c.name);
    ASSERT_FALSE(out.Ok()) << c.name;
    const net::FunctionsError e = Failure(out);
    EXPECT_EQ(e.Code, c.code) << c.name;
    EXPECT_EQ(std::string(e.what()), c.message) << c.name;
  }
}

TEST_F(NetFunctions, ACallWithoutASignedInUserIsUnauthenticated) {
  // The echo function asks for no user, so the refusal comes from the handling of the call around
  // it.
  EXPECT_EQ(Failure(Call("echo")).Code, net::FunctionsErrorCode::Unauthenticated);
}

TEST_F(NetFunctions, TheEmulatorAddressTakesTheCalls) {
  nettest::Backend emulator{[](srv::ServerOptions& o) { InstallTestFunctions(o, "emulator"); }};
  SignIn();
  // Shows that the main server takes the token, so the refusal below is due to the change of
  // address.
  EXPECT_EQ(Call("where").Value(), "main");
  // Host and port are enough here, while an address with a scheme other than the web's is refused.
  functions->UseEmulator("127.0.0.1:" + std::to_string(emulator.Port()));
  // The emulator has users of its own: it refuses the main server's token, which the main
  // server would have taken.
  const auto out = Call("where");
  ASSERT_FALSE(out.Ok());
  EXPECT_EQ(Failure(out).Code, net::FunctionsErrorCode::Unauthenticated);
  EXPECT_THROW(functions->UseEmulator("ftp://x"), std::invalid_argument);
}

TEST_F(NetFunctions, AnUnreachableServerIsANetworkError) {
  net::Settings s = backend.ClientSettings(dir.Path() / "u2.json");
  s.Server.Port = 1;  // nothing listens there
  auto lonely = net::Context::Create(s);
  Inbox<net::Outcome<json>> done;
  // Nobody is signed in on this client, yet the result is a network error and not Unauthenticated,
  // as there is no server to refuse the call.
  lonely->DefaultApp()->GetFunctions()->Call("echo", json::object(), done.Sink());
  auto out = done.Pop();
  ASSERT_TRUE(out);
  ASSERT_FALSE(out->Ok());
  EXPECT_THROW(std::rethrow_exception(out->Error()), net::NetworkError);
}

}  // namespace
