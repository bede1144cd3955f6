// The action notices on a headless screen: refusals in the player's language for about two
// seconds, "reconnecting" while retries run, and every notice text fitting its strip in English
// and in Japanese.
#include "match/online/views/action_notice_controller.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/device.hpp"
#include "platform/ui/resources.hpp"
#include "shell/localization/localization.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"

namespace {

using Orvane::Scripts::Common::Localization;
using Orvane::Scripts::Common::LocalizedEntity;
using Orvane::Scripts::Common::MessageBroker;
using Orvane::Scripts::Match::ActionRefusedMessage;
using Orvane::Scripts::Match::ReconnectingMessage;
using Orvane::Scripts::Match::Common::ActionNoticeController;
using Orvane::Scripts::Match::Common::Views::ActionNoticePanel;

// The environment variable wins over the path compiled in; set but empty, it counts as not set.
std::filesystem::path SourceDir() {
  const char* env = std::getenv("ORVANE_SOURCE_DIR");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path(ORVANE_SOURCE_DIR);
}

// Reads the table from the source tree, because the fitting test needs both languages of a row and
// not just the one the running Localization picked.
std::vector<LocalizedEntity> TableRows() {
  std::ifstream in(SourceDir() / "assets/Text/Json/LocalizedText.json", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return Localization::ParseTable(s.str());
}

class ActionNoticeTest : public shell_testing::ShellUiTest {
 protected:
  // Localization is reset before the controller exists, so no language choice of an earlier test
  // reaches its texts.
  void SetUp() override {
    ShellUiTest::SetUp();
    Localization::ResetInstance();
    controller = &ActionNoticeController::Create(root());
    app().Frame(0);  // starts the controller
  }
  // The language override goes first and the Localization instance second; the other way round, a
  // new instance could still pick up the overridden language.
  void TearDown() override {
    ui::Device::OverrideSystemLanguage(std::nullopt);
    Localization::ResetInstance();
    ShellUiTest::TearDown();
  }
  ActionNoticePanel& panel() { return *controller->Panel.Get(); }
  // The second field is a sentence that stands in no expected text, so a notice that showed the
  // server's message instead of the localized one would fail the tests.
  static void Refuse(const std::string& reason) {
    MessageBroker::Default().Publish(ActionRefusedMessage{reason, "server sentence"});
  }
  static void Reconnecting(bool active, int attempt) {
    MessageBroker::Default().Publish(ReconnectingMessage{active, attempt});
  }
  ActionNoticeController* controller = nullptr;
};

TEST_F(ActionNoticeTest, ARefusalShowsItsReasonsTextForAboutTwoSecondsAndTakesNoTaps) {
  EXPECT_FALSE(panel().IsShowing());
  Refuse("notYourTurn");
  Run(0.1);
  // The first check ties the notice to its key, the second to the English wording; a lookup that
  // merely echoed the key would pass the first alone.
  EXPECT_EQ(panel().ShownText(), Localization::Get("ActionRefused_notYourTurn"));
  EXPECT_EQ(panel().ShownText(), "It is not your turn.");
  const ui::CanvasGroup* group = panel().CanvasGroup.Get();
  ASSERT_NE(group, nullptr);
  // The notice lies over the match screen, so it must let taps through.
  EXPECT_FALSE(group->TakesTaps());
  // Adds up to 2.0 s since the refusal, when the notice must still show; the next step makes it
  // 2.5 s, when it must be gone.
  Run(1.9);
  EXPECT_TRUE(panel().IsShowing());
  Run(0.5);
  EXPECT_FALSE(panel().IsShowing());
}

TEST_F(ActionNoticeTest, AnUnknownOrMissingReasonShowsTheGeneralText) {
  for (const char* reason : {"", "aReasonNobodyKnows"}) {
    EXPECT_EQ(ActionNoticeController::RefusalTextKey(reason), "ActionRefused_General") << reason;
    Refuse(reason);
    Run(0.1);
    EXPECT_EQ(panel().ShownText(), Localization::Get("ActionRefused_General")) << reason;
    // Longer than a notice lasts, so the next reason starts with an empty strip.
    Run(3);
  }
  EXPECT_EQ(ActionNoticeController::RefusalTextKey("notEnoughMana"), "ActionRefused_notEnoughMana");
}

TEST_F(ActionNoticeTest, ReconnectingShowsWhileRetriesRunAndARefusalComesBetween) {
  Reconnecting(true, 1);
  Run(0.1);
  EXPECT_EQ(panel().ShownText(), "Reconnecting... (1/5)");
  Reconnecting(true, 4);
  Run(10);  // no time limit while the retries run
  EXPECT_EQ(panel().ShownText(), "Reconnecting... (4/5)");
  // The connection is back but the turn has passed: the refusal shows, then the notice goes.
  Refuse("notYourTurn");
  // The end of the retries arrives right behind the refusal and must not take it off the screen
  // early.
  Reconnecting(false, 4);
  Run(0.1);
  EXPECT_EQ(panel().ShownText(), "It is not your turn.");
  Run(2.5);
  EXPECT_FALSE(panel().IsShowing());

  // A refusal while reconnecting is still on gives way to the reconnecting notice again.
  Reconnecting(true, 2);
  Refuse("matchOver");
  Run(0.1);
  EXPECT_EQ(panel().ShownText(), "The match is over.");
  // The refusal has run out by now, but attempt 2 was never reported as ended, so its text has to
  // return.
  Run(2.5);
  EXPECT_EQ(panel().ShownText(), "Reconnecting... (2/5)");
  Reconnecting(false, 2);
  Run(0.5);
  EXPECT_FALSE(panel().IsShowing());
}

TEST_F(ActionNoticeTest, TheNoticeIsGoneWithItsScreenNodeAndLaterMessagesAreHarmless) {
  // The controller pointer must not be used after this; the messages below go through the broker,
  // which outlives the node.
  controller->GetNode().Destroy();
  Run(0.1);
  Refuse("notYourTurn");
  Reconnecting(true, 1);
  Run(0.1);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ActionNoticeTest, EveryNoticeTextFitsItsStripInEnglishAndJapanese) {
  const std::vector<LocalizedEntity> rows = TableRows();
  int checked = 0;
  for (bool japanese : {false, true}) {
    for (const LocalizedEntity& row : rows) {
      const bool notice = row.Key.rfind(ActionNoticeController::RefusalKeyPrefix, 0) == 0 ||
                          row.Key == ActionNoticeController::ReconnectingKey;
      if (!notice) continue;
      std::string text = japanese ? row.Ja : row.En;
      // The reconnecting text has a place for a number, so it is measured filled in. A
      // Localization made of this one row gives either language without touching the shared
      // instance.
      if (row.Key == ActionNoticeController::ReconnectingKey) text = Localization({row}, japanese).TextWithNumber(row.Key, 5);
      ui::Text& t = *panel().NoticeText.Get();
      t.SetText(text);
      const ui::Rect box = t.GetNode().GetRect();
      const ui::TextLayout& layout = t.GetLayout();
      // An empty layout would pass both upper limits below, so a minimum width is asked for first.
      EXPECT_GT(layout.bounds.w, box.w / 8) << row.Key;  // really laid out
      EXPECT_LE(layout.bounds.w, box.w + 0.5f) << row.Key << " " << text;
      EXPECT_LE(layout.bounds.h, box.h + 0.5f) << row.Key << " " << text;
      // Fitting by shrinking to a tiny font would not be readable.
      EXPECT_GE(layout.fontSize, 34) << row.Key << " " << text;
      // Compares the first bytes of the text: three make one Japanese character in UTF-8, two make
      // two English letters. Cutting a Japanese character in half would search for invalid text.
      EXPECT_NE(layout.PlainText().find(japanese ? text.substr(0, 3) : text.substr(0, 2)), std::string::npos) << row.Key;
      ++checked;
    }
  }
  // At least 20 texts in each of the two languages; without this, a table that wasn't read or a
  // changed key prefix would pass with nothing checked.
  EXPECT_GE(checked, 2 * 20);
}

TEST_F(ActionNoticeTest, AJapaneseDeviceShowsTheJapaneseText) {
  ui::Device::OverrideSystemLanguage("ja");
  // The instance has to be made anew after the override, since the language is settled when it is
  // created.
  Localization::ResetInstance();
  Refuse("notEnoughMana");
  Run(0.1);
  EXPECT_EQ(panel().ShownText(), "マナが足りません。");
}

}  // namespace
