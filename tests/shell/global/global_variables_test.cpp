// The cross-screen state and the match description each entry point writes.
#include "shell/global/global_variables.hpp"

#include <gtest/gtest.h>

namespace {

using Orvane::Scripts::Common::GlobalVariables;
using Orvane::Scripts::Common::MatchInfoEntity;

TEST(MatchInfoEntity, EachEntryPointWritesItsRowOfValues) {
  struct Row {
    const char* entry;
    MatchInfoEntity made;
    MatchInfoEntity expected;
  };
  // Only the online match takes a player number from its caller; the solo match has 0 there.
  // Listing all the values in each row means that a field set by the wrong entry point shows up as
  // a difference.
  const Row rows[] = {
      {"online match found", MatchInfoEntity::OnlineMatch("m-17", 1), {"matches", "m-17", true, 1, false}},
      {"solo match made", MatchInfoEntity::SoloMatch("s-3"), {"single-matches", "s-3", false, 0, false}},
      {"tutorial", MatchInfoEntity::Tutorial(), {"", "", false, 0, true}},
  };
  for (const Row& row : rows) EXPECT_EQ(row.made, row.expected) << row.entry;
}

TEST(GlobalVariables, StartEmptyAndKeepWhatIsSetUntilReplaced) {
  // The variables last as long as the process, so these checks hold only while nothing else in the
  // same run has set them. The values set below stay in place after the test.
  EXPECT_FALSE(GlobalVariables::MatchInfo().has_value());
  EXPECT_EQ(GlobalVariables::HomeEntity(), nullptr);
  EXPECT_EQ(GlobalVariables::MasterDataEntity(), nullptr);

  GlobalVariables::SetMatchInfo(MatchInfoEntity::SoloMatch("s-1"));
  EXPECT_EQ(GlobalVariables::MatchInfo(), MatchInfoEntity::SoloMatch("s-1"));
  EXPECT_EQ(GlobalVariables::MatchInfo(), MatchInfoEntity::SoloMatch("s-1"));  // reading does not clear
  GlobalVariables::SetMatchInfo(MatchInfoEntity::OnlineMatch("m-2", 0));
  EXPECT_EQ(GlobalVariables::MatchInfo(), MatchInfoEntity::OnlineMatch("m-2", 0));

  auto home = std::make_shared<Orvane::Scripts::Home::Entities::HomeEntity>();
  home->User.Name = "first";
  GlobalVariables::SetHomeEntity(home);
  auto reloaded = std::make_shared<Orvane::Scripts::Home::Entities::HomeEntity>();
  reloaded->User.Name = "reloaded";
  // Setting a new record swaps the shared pointer and does not write into the old record. A screen
  // that still holds the first one keeps reading "first", while new readers get "reloaded".
  GlobalVariables::SetHomeEntity(reloaded);  // the match screen reloads it before going home
  EXPECT_EQ(GlobalVariables::HomeEntity()->User.Name, "reloaded");
  EXPECT_EQ(home->User.Name, "first");  // a record handed out earlier stays as it was

  auto master = std::make_shared<Orvane::Scripts::Opening::MasterDataEntity>();
  master->Characters.push_back({"sage", "Sage", ""});
  GlobalVariables::SetMasterDataEntity(master);
  EXPECT_EQ(GlobalVariables::MasterDataEntity()->Characters.at(0).Id, "sage");
}

}  // namespace
