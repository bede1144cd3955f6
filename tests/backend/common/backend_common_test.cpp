// The game's backend client against a real server: database applications and addresses, remote
// function and configuration streams, the signed-in user, crash-reporting start-up and the
// database nodes of the match parts.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "backend/common/authenticator.hpp"
#include "backend/common/backend_app_configurator.hpp"
#include "backend/common/backend_database_node.hpp"
#include "backend/common/cloud_function_client.hpp"
#include "backend/common/crash_reporting_init.hpp"
#include "backend/common/orvane_url.hpp"
#include "backend/common/remote_config_client.hpp"
#include "backend/entities/app_version_entity.hpp"
#include "backend/entities/user_entities.hpp"
#include "platform/net/context.hpp"
#include "platform/net/database.hpp"
#include "platform/net/detail/paths.hpp"
#include "platform/net/remote_config.hpp"
#include "tests/backend/support/backend_environment.hpp"

namespace {

using backendtest::Environment;
using backendtest::LogCapture;
using backendtest::Recorder;
using backendtest::SignedIn;
using nlohmann::json;
using Orvane::Scripts::Common::BackendAppConfigurator;
using Orvane::Scripts::Common::CloudFunctionClient;
using Orvane::Scripts::Common::OrvaneUrl;
using Orvane::Scripts::Common::Backend::AppVersionEntity;
using Orvane::Scripts::Common::Backend::RemoteConfigClient;
using Orvane::Scripts::User::UserEntity;

// Runs the client's backend classes against the test environment's server and checks the values,
// errors and log lines that come back. Most streams are read through a Recorder, and a LogCapture
// mark taken before an action keeps earlier log lines from counting. Tests that need a user call
// SignedIn first. The configurator, the authenticator singleton and the default context are shared
// across the process, so tests compare with a state read at their start or make a context of their
// own. CountAnswer receives the number the counting functions answer with.
struct CountAnswer {
  int Count = 0;
};
ORVANE_RECORD(CountAnswer, Count)

TEST(BackendAppConfigurator, GetAppTwiceGivesTheSameAppAndEachDatabaseItsOwnAddress) {
  auto& configurator = BackendAppConfigurator::Instance();
  auto matches = configurator.getApp("matches");
  // Compares pointers, so a second app with equal options would not pass.
  EXPECT_EQ(configurator.getApp("matches"), matches);
  EXPECT_EQ(&BackendAppConfigurator::Instance(), &configurator);
  auto checks = configurator.getApp("connection-check");
  EXPECT_NE(checks, matches);
  EXPECT_EQ(matches->Options().DatabaseUrl, "https://orvane-matches.localhost/");
  EXPECT_EQ(checks->Options().DatabaseUrl, "https://orvane-connection-check.localhost/");
  EXPECT_EQ(matches->Options().ProjectId, "orvane");
  // The name becomes part of the host, as matches does in orvane-matches.localhost; one with a
  // space is refused with an exception.
  EXPECT_THROW(configurator.getApp("Bad Name"), std::invalid_argument);
}

TEST(OrvaneUrl, TheHostBeginsWithProjectHyphenTypeAndThePathIsTheRoot) {
  const auto url = net::detail::ParseUrl(OrvaneUrl::DatabaseUrl("p", "matches"));
  EXPECT_EQ(url.Scheme, "https");
  // rfind with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(url.Host.rfind("p-matches.", 0), 0u) << url.Host;
  EXPECT_EQ(url.Path, "/");
  // The third argument takes the place of the default domain, and a hyphen inside the type is
  // allowed.
  EXPECT_EQ(OrvaneUrl::DatabaseUrl("p", "single-matches", "db.example.org"), "https://p-single-matches.db.example.org/");
  // Each pair breaks one rule: an empty type, an empty project, a dot that would add a label to
  // the host, and a slash that would begin the path.
  for (const auto& [project, type] : {std::pair{"p", ""}, std::pair{"", "matches"}, std::pair{"p", "a.b"}, std::pair{"p", "x/y"}}) {
    EXPECT_THROW(OrvaneUrl::DatabaseUrl(project, type), std::invalid_argument) << project << "," << type;
  }
}

TEST(CloudFunctionClient, NothingIsCalledUntilSubscribedAndEachSubscriptionCallsAgain) {
  SignedIn();
  // The server's count may already be above zero, so the expectations below are relative to it.
  const int before = Environment::CountCalls();
  // Only made here and subscribed to further down; the peek in between must still find the old
  // count.
  auto stream = CloudFunctionClient::Request<CountAnswer>("test_count", {});
  Recorder<CountAnswer> peek;
  peek.Subscribe(CloudFunctionClient::Request<CountAnswer>("test_peek", {}));
  EXPECT_EQ(peek.One().Count, before);  // the unsubscribed stream has made no call
  Recorder<CountAnswer> first, second;
  first.Subscribe(stream);
  second.Subscribe(stream);
  // A set, because the two calls may be served in either order. With a count of 4 before, the
  // answers have to be 5 and 6, and one call shared by both subscribers would leave a single
  // number.
  const std::set<int> counts{first.One().Count, second.One().Count};
  EXPECT_EQ(counts, (std::set<int>{before + 1, before + 2}));
}

TEST(CloudFunctionClient, AnswersAreReadWithoutRegardToLetterCaseAndExtraKeysAreIgnored) {
  SignedIn();
  const UserEntity want{"u1", "Ann", 1500, 70, true, "3"};
  // The same user with capitalised keys, with camel-case keys, and with mixed spellings plus two
  // keys, Extra and Level, that the record does not have.
  const json answers[] = {
      {{"Id", "u1"}, {"Name", "Ann"}, {"Rating", 1500}, {"Gold", 70}, {"DidTutorial", true}, {"AvatarImageName", "3"}},
      {{"id", "u1"}, {"name", "Ann"}, {"rating", 1500}, {"gold", 70}, {"didTutorial", true}, {"avatarImageName", "3"}},
      {{"ID", "u1"}, {"NAME", "Ann"}, {"Rating", 1500}, {"gold", 70}, {"didtutorial", true}, {"avatarimagename", "3"},
       {"Extra", {{"nested", 1}}}, {"Level", 9}},
  };
  for (const json& answer : answers) {
    Recorder<UserEntity> got;
    // The function test_answer hands back its "answer" parameter, so each test chooses the JSON
    // that the client has to read.
    got.Subscribe(CloudFunctionClient::Request<UserEntity>("test_answer", {{"answer", answer}}));
    EXPECT_EQ(got.One(), want) << answer.dump();
  }
  // A function that answers a JSON text is read the same way.
  Recorder<UserEntity> text;
  // dump() turns the object into a string, so the client receives a JSON string and has to parse
  // its content once more.
  text.Subscribe(CloudFunctionClient::Request<UserEntity>("test_answer", {{"answer", answers[1].dump()}}));
  EXPECT_EQ(text.One(), want);
  // Absent keys leave the fields empty.
  Recorder<UserEntity> partial;
  partial.Subscribe(CloudFunctionClient::Request<UserEntity>("test_answer", {{"answer", json{{"name", "Bo"}}}}));
  EXPECT_EQ(partial.One(), (UserEntity{"", "Bo", 0, 0, false, ""}));
}

TEST(CloudFunctionClient, AnAnswerThatIsNotJsonOrOfTheWrongShapeEndsTheStreamWithAnError) {
  SignedIn();
  // Three ways to fail: a string that does not parse, text where Rating needs a number, and an
  // array where an object is needed.
  for (const json& answer : {json("this is no JSON"), json{{"Rating", "high"}}, json::array({1, 2})}) {
    Recorder<UserEntity> got;
    got.Subscribe(CloudFunctionClient::Request<UserEntity>("test_answer", {{"answer", answer}}));
    EXPECT_FALSE(got.ErrorMessage().empty()) << answer.dump();
    // The error must come in place of a value; a half-filled user must not be delivered before it.
    EXPECT_EQ(got.Size(), 0u);
  }
}

TEST(CloudFunctionClient, AFunctionErrorEndsTheStreamWithItsMessageAndIsLoggedWithItsCode) {
  SignedIn();
  const auto mark = LogCapture::Instance().Mark();
  Recorder<UserEntity> got;
  got.Subscribe(CloudFunctionClient::Request<UserEntity>("test_refuse",
                                                         {{"status", "FAILED_PRECONDITION"}, {"message", "The match has ended."}}));
  // The subscriber gets the bare message without the status code, so the code is looked for in the
  // log.
  EXPECT_EQ(got.ErrorMessage(), "The match has ended.");
  EXPECT_TRUE(LogCapture::Instance().Seen("FAILED_PRECONDITION", mark));
  EXPECT_TRUE(LogCapture::Instance().Seen("The match has ended.", mark));
}

TEST(CloudFunctionClient, TheTaskFormYieldsTheResultAsJsonText) {
  const std::string uid = SignedIn();
  // Without a record type Request returns a future, and the call runs without a subscription.
  auto future = CloudFunctionClient::Request("test_params", {{"matchType", "matches"}, {"spellMana", 3}, {"ok", true}});
  // The limited wait makes a lost answer fail the test here; get() alone would block without end.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const json got = json::parse(future.get());
  EXPECT_EQ(got["Uid"], uid);
  // Compared as JSON, so the number and the boolean must come back with their types and not as
  // text.
  EXPECT_EQ(got["Data"], (json{{"matchType", "matches"}, {"spellMana", 3}, {"ok", true}}));
  auto refused = CloudFunctionClient::Request("test_refuse", {{"message", "no"}});
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The refusal is kept in the future and thrown only by get(), which is why the wait before it
  // still reports ready.
  EXPECT_THROW(refused.get(), net::FunctionsError);
}

TEST(RemoteConfigClient, FetchParamReadsTheValueAsARecordAndFailuresEndTheStream) {
  Recorder<AppVersionEntity> version;
  version.Subscribe(RemoteConfigClient::FetchParam<AppVersionEntity>("app_version"));
  auto v = version.Next();
  // Both the event and the value inside it can be empty, and both are dereferenced below.
  ASSERT_TRUE(v && v->Value);
  EXPECT_EQ(*v->Value, (AppVersionEntity{"1.2.0", "https://store.example/orvane"}));
  EXPECT_TRUE(net::Context::Default()->DefaultApp()->GetRemoteConfig()->DeveloperMode());
  // For these two keys the stream has to end with an error that carries a message, so a caller is
  // not left waiting for a value.
  for (const char* key : {"missing", "not_json"}) {
    Recorder<AppVersionEntity> bad;
    bad.Subscribe(RemoteConfigClient::FetchParam<AppVersionEntity>(key));
    EXPECT_FALSE(bad.ErrorMessage().empty()) << key;
  }
}

TEST(Authenticator, CheckLoginSignsInOnceAndThenPublishesTheSameUserAtOnce) {
  auto& auth = Common::Authenticator::Singleton();
  const std::string uid = SignedIn();
  ASSERT_FALSE(uid.empty());
  std::vector<std::optional<net::User>> seen;
  // Subscribing delivers the current value at once, so seen has one entry before CheckLogin runs.
  auto sub = auth.CurrentUser.Subscribe([&](const std::optional<net::User>& u) { seen.push_back(u); });
  auth.CheckLogin();  // publishes on this thread, before it returns
  // The singleton lives on after this test while the callback refers to the local seen, so the
  // subscription has to end here.
  sub.Dispose();
  ASSERT_EQ(seen.size(), 2u);  // the current value, then the same user published again
  ASSERT_TRUE(seen[1]);
  EXPECT_EQ(seen[1]->UserId, uid);
  EXPECT_EQ(auth.GetUserId(), uid);
}

TEST(Authenticator, TheRememberedUserIsPublishedAtOnceAtTheNextStartWithoutSigningInAgain) {
  // Signing in first makes sure that there is a remembered user for the second context to find.
  const std::string uid = SignedIn();
  // A second context on the same user file stands for the next start of the program.
  auto nextStart = net::Context::Create(Environment::ClientSettings(Environment::UserFile()));
  // Taken before the Authenticator is made, because the "Signed in" line is expected as soon as
  // its constructor returns.
  const auto mark = LogCapture::Instance().Mark();
  Common::Authenticator auth(nextStart->GetAuth());
  EXPECT_EQ(auth.GetUserId(), uid);
  EXPECT_TRUE(LogCapture::Instance().Seen("Signed in " + uid, mark));
  std::optional<net::User> published;
  auto sub = auth.CurrentUser.Subscribe([&](const std::optional<net::User>& u) { published = u; });
  auth.CheckLogin();
  sub.Dispose();
  ASSERT_TRUE(published);
  EXPECT_EQ(published->UserId, uid);
  // Nothing since the mark may speak of an anonymous login; a new sign-in could otherwise hide
  // behind a correct user id.
  EXPECT_FALSE(LogCapture::Instance().Seen("login anonymously", mark));
}

TEST(Authenticator, AFailedSignInIsLoggedAndPublishesNothing) {
  // A user file in a folder of its own, so no user remembered by other tests is picked up and
  // CheckLogin has to try the server.
  net::Settings s = Environment::ClientSettings(Environment::Scratch() / "lonely" / "user.json");
  s.Server.Port = 1;  // nothing listens there
  auto offline = net::Context::Create(s);
  Common::Authenticator auth(offline->GetAuth());
  std::vector<std::optional<net::User>> seen;
  auto sub = auth.CurrentUser.Subscribe([&](const std::optional<net::User>& u) { seen.push_back(u); });
  const auto mark = LogCapture::Instance().Mark();
  auth.CheckLogin();
  // Waits for the line, since the failure may be logged after CheckLogin has returned.
  EXPECT_TRUE(LogCapture::Instance().WaitFor("SignInAnonymouslyAsync encountered an error: ", mark));
  EXPECT_TRUE(LogCapture::Instance().Seen("login anonymously", mark));
  sub.Dispose();
  // The one empty entry is the current value delivered on subscribing; the failed sign-in must not
  // add a second.
  EXPECT_EQ(seen, std::vector<std::optional<net::User>>{std::nullopt});
  EXPECT_FALSE(auth.GetUserId());
}

TEST(Authenticator, TheSingletonIsOneObjectWhicheverThreadAsksFirst) {
  // Sized beforehand, so the slots stay in place while the threads hold references to them. Each
  // thread writes only its own slot, which needs no lock.
  std::vector<Common::Authenticator*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &Common::Authenticator::Singleton(); });
  // Joining makes the writes of the threads visible here before the slots are read.
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, &Common::Authenticator::Singleton());
}

TEST(CrashReportingInit, StartsCrashReportingWhenThePrerequisitesAreThereAndNamesTheStatusOtherwise) {
  const auto mark = LogCapture::Instance().Mark();
  Orvane::Scripts::Common::Util::CrashReportingInit().Start();
  EXPECT_TRUE(LogCapture::Instance().WaitFor("crash reporting is on for the project orvane", mark));

  // A plain file stands where the user file's folder should be, so user.json cannot be created
  // below it. The temporary stream is closed at the end of this statement, before the context is
  // made.
  std::ofstream(Environment::Scratch() / "plain-file") << "x";
  net::Settings s = Environment::ClientSettings(Environment::Scratch() / "plain-file" / "user.json");
  // Kept until the check has answered: a context that goes away drops the checks it has queued.
  Orvane::Scripts::Common::Util::CrashReportingInit unwritable(net::Context::Create(s));
  unwritable.Start();
  EXPECT_TRUE(LogCapture::Instance().WaitFor("UnavailablePermission", mark));
}

TEST(BackendDatabaseNode, ListensToAndWritesTheNodeOfTheNamedDatabase) {
  const std::string uid = SignedIn();
  auto& server = Environment::Server();
  // Both databases get a node of the same name with different content, so the first value received
  // also tells which database was opened.
  server.Db("matches").Write("node-test", json{{"Users", json::array({json{{"Id", uid}}, json{{"Id", "other"}}})}});
  const json list = json::array({json{{"userId", uid}, {"isAlive", false}, {"StatusMessageKey", ""}},
                                 json{{"userId", "other"}, {"isAlive", true}, {"StatusMessageKey", ""}}});
  server.Db("connection-check").Write("node-test", list);
  auto node = Orvane::Scripts::Common::OpenDatabaseNode("connection-check", "node-test");
  nettest::Inbox<Orvane::Scripts::Match::Common::NodeValueEvent> values;
  node->StartListening(values.Sink());
  auto first = values.Pop();
  ASSERT_TRUE(first);
  // Listening delivers the value already stored, before any change is made.
  EXPECT_EQ(first->Value, list);
  json answered = list;
  // Both flags are turned round, so the next event cannot be mistaken for a repeat of the first.
  answered[0]["isAlive"] = true;
  answered[1]["isAlive"] = false;
  node->SetValue(answered);
  auto next = values.Pop();
  ASSERT_TRUE(next);
  // The written list has to come back through the listener as a whole, with the fields that did
  // not change.
  EXPECT_EQ(next->Value, answered);
  node->StopListening();
  // For a name that cannot be used the opener returns an empty result, where getApp throws.
  EXPECT_FALSE(Orvane::Scripts::Common::BackendDatabaseNodeOpener()("Not A Name", "x"));
}

}  // namespace
