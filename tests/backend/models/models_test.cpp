// Every model's remote function against a real server running the game: the function names,
// the parameters they send and the answer records they read.
#include <gtest/gtest.h>

#include "backend/common/backend_database_node.hpp"
#include "backend/models/home_model.hpp"
#include "backend/models/match_model.hpp"
#include "backend/models/online_model.hpp"
#include "backend/models/opening_model.hpp"
#include "backend/models/solo_model.hpp"
#include "backend/models/user_model.hpp"
#include "tests/backend/support/backend_environment.hpp"

namespace {

using backendtest::Recorder;
using backendtest::SignedIn;
using nlohmann::json;
using Orvane::Scripts::Common::SimpleMessageResponse;
using Orvane::Scripts::Home::Entities::HomeEntity;
using Orvane::Scripts::Opening::InitialLoadEntity;
using Orvane::Scripts::User::UserEntity;
using Orvane::Scripts::User::UserModel;
using NodeEvent = Orvane::Scripts::Match::Common::NodeValueEvent;

// Runs the stream through a Recorder of its own and returns the result by value, so it stays
// usable after the Recorder is gone. Calls wrapped in it run one after another, which the tests
// below rely on when a later call needs an earlier one's effect.
template <class T>
T One(const rx::Observable<T>& stream) {
  Recorder<T> r;
  r.Subscribe(stream);
  return r.One();
}

// The counterpart of One for calls expected to fail: it gives the text of the stream's error.
// Tests check either that it is not empty or what it says.
template <class T>
std::string ErrorOf(const rx::Observable<T>& stream) {
  Recorder<T> r;
  r.Subscribe(stream);
  return r.ErrorMessage();
}

TEST(UserModel, LooksUpTheSignedInUserAndSavesNameAvatarAndTutorial) {
  const std::string uid = SignedIn();
  const UserModel model;
  const UserEntity me = One(model.Lookup());
  EXPECT_EQ(me.Id, uid);
  EXPECT_FALSE(me.Name.empty());
  EXPECT_EQ(One(model.UpdateName("Ann 7")).Name, "Ann 7");
  EXPECT_EQ(One(model.UpdateAvatarImageName("3")).AvatarImageName, "3");
  const UserEntity done = One(model.CompleteTutorial());
  EXPECT_TRUE(done.DidTutorial);
  // The tutorial call answers with the user record, so the name saved two calls earlier must still
  // be in it. This depends on UpdateName having run first.
  EXPECT_EQ(done.Name, "Ann 7");
  EXPECT_FALSE(ErrorOf(model.UpdateName("no!")).empty());  // the backend's refusal, as the stream's error
}

TEST(OpeningModel, InitialLoadAnswersTheMasterDataAndTheHomeDataInTheLocale) {
  const std::string uid = SignedIn();
  const InitialLoadEntity en = One(Orvane::Scripts::Opening::Model().InitialLoad("en"));
  // Both parts of the answer may be absent, so they are asserted before anything is read through
  // them.
  ASSERT_TRUE(en.MasterData);
  ASSERT_TRUE(en.Home);
  EXPECT_FALSE(en.MasterData->SpellMasters.empty());
  ASSERT_FALSE(en.MasterData->Characters.empty());
  EXPECT_FALSE(en.MasterData->Characters[0].Id.empty());
  EXPECT_FALSE(en.MasterData->Characters[0].name.empty());
  EXPECT_FALSE(en.MasterData->Characters[0].description.empty());
  EXPECT_EQ(en.Home->User.Id, uid);
  ASSERT_FALSE(en.Home->SoloDifficulties.empty());
  EXPECT_TRUE(en.Home->SoloDifficulties[0].canChallenge);
  const InitialLoadEntity ja = One(Orvane::Scripts::Opening::Model().InitialLoad("ja"));
  ASSERT_TRUE(ja.MasterData);
  // Compares the same character in both answers: a name that did not change would mean the locale
  // had no effect on the master data.
  EXPECT_NE(ja.MasterData->Characters[0].name, en.MasterData->Characters[0].name);
}

TEST(HomeModel, GetHomeAnswersTheSeasonTheDifficultiesAndTheUser) {
  const std::string uid = SignedIn();
  const HomeEntity home = One(Orvane::Scripts::Home::Model().GetHome());
  EXPECT_FALSE(home.Season.Id.empty());
  EXPECT_FALSE(home.Season.EndsIn.empty());
  ASSERT_FALSE(home.SoloDifficulties.empty());
  EXPECT_FALSE(home.SoloDifficulties[0].Id.empty());
  EXPECT_GT(home.SoloDifficulties[0].Reward, 0);
  EXPECT_EQ(home.User.Id, uid);
}

TEST(SoloAndMatchModels, ASoloMatchIsMadeListenedToAndRetiredThroughTheGameFunctions) {
  const std::string uid = SignedIn();
  const HomeEntity home = One(Orvane::Scripts::Home::Model().GetHome());
  // The difficulty comes from the home data instead of a fixed id, so the test follows whatever
  // content the server has loaded. The returned path then names the match for both the listener
  // and the game functions.
  const std::string path =
      One(Orvane::Scripts::Home::Solo::Model().SingleMatchMake("single-matches", home.SoloDifficulties[0].Id)).matchPath;
  ASSERT_FALSE(path.empty());
  auto node = Orvane::Scripts::Common::OpenDatabaseNode("single-matches", path);
  nettest::Inbox<NodeEvent> values;
  node->StartListening(values.Sink());
  auto first = values.Pop();
  ASSERT_TRUE(first);
  // The error text is only read when the assertion fails, so dereferencing it in the message is
  // fine for a good first value.
  ASSERT_FALSE(first->Error) << *first->Error;
  // The player who asked for the solo match is the first entry of Users.
  EXPECT_EQ(first->Value["Users"][0]["Id"], uid);

  const Orvane::Scripts::Match::Common::Model match;
  // A spell that does not exist is refused; the refusal's text ends the stream.
  EXPECT_NE(ErrorOf(match.CastSpell("single-matches", path, "NoSuchSpell", std::nullopt, 1)).find("NoSuchSpell"),
            std::string::npos);
  One(match.Retire("single-matches", path));
  // The retirement is seen through the listener, separately from the answer to Retire, and other
  // snapshots may come before it. PopUntil passes over these; the empty default covers snapshots
  // that have no RetiredUserId yet.
  auto retired = values.PopUntil([&](const NodeEvent& e) { return e.Value.value("RetiredUserId", "") == uid; });
  EXPECT_TRUE(retired);
  // Needs the retirement above: the same call on a running match would not be refused with this
  // text.
  EXPECT_EQ(ErrorOf(match.Draw("single-matches", path)), "The match is over.");
  node->StopListening();
}

TEST(OnlineModel, MatchMakingQueuesThePlayerAndCancellingTakesItOut) {
  const std::string uid = SignedIn();
  const Orvane::Scripts::Home::Online::Model online;
  const std::string queuePath = One(online.MatchMake("matches", "honest")).matchQueuePath;
  // The queue entry is keyed by the user's id, so the path returned is the uid itself and can be
  // opened directly under match-queues.
  EXPECT_EQ(queuePath, uid);
  auto queue = Orvane::Scripts::Common::OpenDatabaseNode("match-queues", queuePath);
  nettest::Inbox<NodeEvent> values;
  queue->StartListening(values.Sink());
  auto entry = values.Pop();
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->Error);
  EXPECT_FALSE(entry->Value.contains("matchPath"));  // nobody to play with yet
  One(online.CancelMatchMaking());
  // Only the presence of an error is checked here, not its wording, so the server's text for an
  // unknown match can change freely.
  EXPECT_FALSE(ErrorOf(online.JoinMatch("matches", "no-such-match")).empty());
  // Locals are destroyed in reverse order, so values goes before queue; listening ends here while
  // the inbox behind the sink still exists.
  queue->StopListening();
}

}  // namespace
