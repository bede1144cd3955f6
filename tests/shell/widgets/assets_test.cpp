// Tests of the game's pictures as built (every picture a screen loads by path exists and has its
// drawn size), of the spell icon, and of the widget page rendered headless.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "match/master/master_entity.hpp"
#include "match/master/view_entity.hpp"
#include "match/spells/views/spell_icon.hpp"
#include "platform/record/record.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/resources.hpp"
#include "shell/widgets/avatar_image.hpp"
#include "shell/widgets/widget_sprites.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"
#include "tests/shell/widgets/widget_page.hpp"

namespace {

using Orvane::Scripts::Match::Spells::MasterEntity;
using Orvane::Scripts::Match::Spells::ViewEntity;
using Orvane::Scripts::Match::Spells::Views::SpellIcon;
namespace WidgetSprites = Orvane::Scripts::Common::WidgetSprites;

// Checks the built pictures at three levels: as files with a fixed size, as the targets of the
// spell table, and as drawn by real widgets. The paths come from the same constants and ViewEntity
// functions that the widgets use, so a renamed picture or changed folder shows up here. The last
// test builds the whole widget page, starts it, runs it for a while and treats a warning in the
// log or an error on the main loop as a failure.
class AssetsTest : public shell_testing::ShellUiTest {};

// Fixed list used for the size check; the spell table is read separately by the next test, which
// checks only that each picture loads.
const char* kSpellIds[] = {"ReplicateHigh", "ReplicateMiddle", "ReplicateLow", "EliminateHigh", "EliminateMiddle",
                           "EliminateLow",  "Replace",         "DrawLow",      "DrawHigh",      "PerfectDraw",
                           "Return",        "Remove",          "Burn",         "Exchange",      "ChangeTheGoal",
                           "BetUp",         "ReCast"};

TEST_F(AssetsTest, EveryPictureTheScreensNameIsBuilt) {
  std::vector<std::pair<std::string, ui::Vec2>> pictures = {
      {WidgetSprites::CardFront, {240, 336}},     {WidgetSprites::CardBack, {240, 336}},
      {WidgetSprites::CardStrokeBase, {240, 336}}, {WidgetSprites::CardStrokeRainbow, {240, 336}},
      {WidgetSprites::CardCircle, {64, 64}},       {WidgetSprites::CardGlow, {300, 396}},
      {WidgetSprites::LogoCard, {180, 252}},       {WidgetSprites::SpeakerOn, {128, 128}},
      {WidgetSprites::SpeakerOff, {128, 128}},     {WidgetSprites::Mana, {128, 128}},
      {WidgetSprites::SpellFrame, {256, 256}},     {"Sprites/Backgrounds/opening", {1080, 1920}},
      {"Sprites/Backgrounds/home", {1080, 1920}},  {"Sprites/Backgrounds/match", {1080, 1920}},
  };
  for (const char* name : Orvane::Scripts::Common::AvatarImage::AvatarNames) {
    pictures.push_back({std::string("Sprites/Avatars/") + name, {256, 256}});
  }
  // Spell pictures are found by putting the folder in front of the id, so file names must match
  // the ids exactly, including case on file systems that tell it apart.
  for (const char* id : kSpellIds) pictures.push_back({std::string(ViewEntity::ImgFolder) + id, {256, 256}});
  for (const auto& [path, size] : pictures) {
    const auto sprite = ui::LoadSprite(path);
    // Ends the test at the first picture that is absent, since the size check below dereferences
    // the sprite.
    ASSERT_TRUE(sprite) << path << " under " << ui::Resources::Root();
    EXPECT_EQ(sprite->Size(), size) << path;
  }
}

TEST_F(AssetsTest, EverySpellOfTheSpellTableHasItsPicture) {
  const auto text = ui::Resources::LoadText("Text/Json/Spells");
  ASSERT_TRUE(text);
  const auto spells = rec::Parse<std::vector<MasterEntity>>(*text);
  // Without this an empty table would pass, as the loop would have nothing to check.
  ASSERT_FALSE(spells.empty());
  for (const MasterEntity& spell : spells) {
    ViewEntity view;
    // Takes the bare name from the table and turns it into a full path: "Burn" becomes
    // "Sprites/Match/Spells/Burn".
    view.SetImgPath(spell.ImgName);
    EXPECT_TRUE(ui::LoadSprite(view.ImgPath())) << spell.Id;
  }
}

TEST_F(AssetsTest, ASpellIconShowsThePictureAtItsPath) {
  SpellIcon* icon = nullptr;
  LoadScreen("Icon", [&](ui::Node& r) { icon = &SpellIcon::Create(r, "Icon"); });
  EXPECT_FALSE(icon->GetViewEntity());
  auto burn = std::make_shared<ViewEntity>();
  burn->Id = "Burn";
  burn->SetImgPath("Burn");
  icon->SetViewEntity(burn);
  EXPECT_EQ(icon->GetViewEntity(), burn);
  ASSERT_TRUE(icon->SpellImage->GetSprite());
  EXPECT_EQ(icon->SpellImage->GetSprite()->path, "Sprites/Match/Spells/Burn");
  auto missing = std::make_shared<ViewEntity>();
  missing->SetImgPath("NoSuchSpell");
  // Set after Burn was shown on purpose: a picture that cannot be found must clear the icon, not
  // leave the previous spell's picture on it.
  icon->SetViewEntity(missing);
  EXPECT_FALSE(icon->SpellImage->GetSprite());
  EXPECT_TRUE(icon->SelectButton);
}

TEST_F(AssetsTest, TheWidgetPageRendersWithEveryPicture) {
  // Every log line at warning level or above (a picture not found, a failed hook) is a failure.
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  sink->set_level(spdlog::level::warn);
  // Added to the default logger that other tests use too, so it has to be taken off again. The
  // pop_back below removes the last sink, which is this one as long as nothing else adds a sink in
  // between.
  spdlog::default_logger()->sinks().push_back(sink);
  LoadScreen("Widgets", shell_testing::BuildWidgetPage);
  // Lets the new components start before StartWidgetPage calls into them.
  app().Frame(0);
  shell_testing::StartWidgetPage(root());
  // At the default 1/60 s per frame this is about 72 frames, enough to run the animations for a
  // while and not just draw the first picture.
  Run(1.2);
  spdlog::default_logger()->sinks().pop_back();
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  const auto logged = sink->last_formatted();
  EXPECT_TRUE(logged.empty()) << logged.front();
  const auto frame = app().Capture();
  ASSERT_TRUE(frame);
  // The fixture's app is 270 x 480, a quarter of the 1080 x 1920 page in each direction.
  EXPECT_EQ(frame->Width(), 270);
}

}  // namespace
