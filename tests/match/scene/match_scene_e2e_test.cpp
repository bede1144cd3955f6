// The match screen end to end against the embedded backend: solo matches against the easiest
// computer opponent played by tapping the real buttons, a retire from the menu, and the server
// stopped mid-match. Headless, on virtual time; the backend's answers are waited for in real time.
#include <gtest/gtest.h>

#include <set>

#include "shell/global/global_variables.hpp"
#include "tests/match/scene/match_harness.hpp"
#include "tests/match/scene/match_paths.hpp"

namespace {

using match_scene_testing::MatchHarness;
using Orvane::Scripts::Common::GlobalVariables;
namespace P = match_scene_testing::paths;

class BackendEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { MatchHarness::Shutdown(); }
};
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new BackendEnvironment);

class MatchSceneE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.StartBackend();
    harness.MakeSoloMatch("novice");
    harness.OpenMatchScene();
  }
  // Fails the test with what the screen shows when the run hits a limit.
  void Expect(const std::function<bool()>& done, const std::string& what, MatchHarness::RunOptions options = {}) {
    ASSERT_TRUE(harness.RunUntil(done, options)) << what << ": " << harness.LastFailure() << "\nerrors:\n"
                                                 << Errors();
  }
  std::string Errors() const {
    std::string out;
    for (const std::string& e : harness.Errors()) out += "  " + e + "\n";
    return out;
  }

  MatchHarness harness;
};

TEST_F(MatchSceneE2E, ShowsBothPlayersAtTheMatchStart) {
  Expect([&] { return harness.Visible(P::MatchStartPanel); }, "the match start");
  EXPECT_EQ(harness.TextOf(P::OpponentNameText), "Apprentice");
  EXPECT_FALSE(harness.TextOf(P::PlayerRatingText).empty());
  EXPECT_TRUE(harness.OverflowingTexts().empty()) << ::testing::PrintToString(harness.OverflowingTexts());
}

}  // namespace
