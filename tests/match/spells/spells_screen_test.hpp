// The headless fixture of the spell tests: the shell's UI test app with the spell screen loaded,
// the spell master data in English, and the bus messages the spell features send recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/master/view_entity_factory.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/automation.hpp"
#include "platform/ui/device.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/localization/localization.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "tests/match/spells/spells_scene.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"
#include "tests/support/run_until_idle.hpp"

namespace spells_testing {

namespace Inv = Orvane::Scripts::Match::Spells::Inventory;
namespace InvViews = Orvane::Scripts::Match::Spells::Inventory::Views;
namespace CutInNs = Orvane::Scripts::Match::Spells::SpellCutIn;
namespace Msg = Orvane::Scripts::Match;
using Orvane::Scripts::Common::MessageBroker;

// Prepares language, master data, message recording and screen in that order, then lets a test
// drive the inventory through the message bus, direct calls or taps. Derived fixtures choose the
// language by overriding Language().
class SpellsScreenTest : public shell_testing::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    ui::Device::OverrideSystemLanguage(Language());
    // Dropped after the language override, so the next Localization instance is made under the new
    // language rather than one left from an earlier test.
    Orvane::Scripts::Common::Localization::ResetInstance();
    LoadSpellMasters(Language());
    auto& bus = MessageBroker::Default();
    // The subscriptions come before LoadScreen, so messages sent while the screen is being built
    // are recorded too.
    bus.Receive<Inv::SpellCastingRequestMessage>()
        .Subscribe([this](const Inv::SpellCastingRequestMessage& m) { requests.push_back(m.IsReqestingCastingSpell); })
        .AddTo(bag);
    bus.Receive<Msg::Dialog::BehaviorStatusMessage>()
        .Subscribe([this](const Msg::Dialog::BehaviorStatusMessage& m) { behaviors.push_back(*m.BehaviorStatus); })
        .AddTo(bag);
    bus.Receive<Msg::Players::PlayersActionMessage>()
        .Subscribe([this](const Msg::Players::PlayersActionMessage& m) { actions.push_back(m.ActionName); })
        .AddTo(bag);
    bus.Receive<Msg::ConnectionUnstableMessage>().Subscribe([this] { ++unstable; }).AddTo(bag);
    automation = std::make_unique<ui::Automation>(app());
    LoadScreen("Match", [this](ui::Node& root) { scene.Build(root); });
    app().Frame(0);
  }
  void TearDown() override {
    // The handlers capture this and the default bus outlives the test, so they are cut off first.
    // Automation refers to the app and goes before the base class tears down; the language is
    // restored last.
    bag.Dispose();
    automation.reset();
    ShellUiTest::TearDown();
    ui::Device::OverrideSystemLanguage(std::nullopt);
    Orvane::Scripts::Common::Localization::ResetInstance();
  }
  // Called from SetUp, not from a constructor, so an override in a derived fixture takes effect.
  virtual std::string Language() const { return "en"; }

  // These accessors dereference pointers that scene.Build fills, so they are usable only once
  // SetUp has loaded the screen. group() also needs a level that has a group in the list.
  TestManager& manager() { return *scene.Manager; }
  InvViews::SpellRootPanel& rootPanel() { return *scene.Inventory->RootPanel; }
  InvViews::SpellListPanel& list() { return *rootPanel().SpellListPanel; }
  InvViews::SpellCastPanel& castPanel() { return *rootPanel().SpellCastPanel; }
  InvViews::LevelUpPanel& levelUpPanel() { return *rootPanel().LevelUpPanel; }
  InvViews::SpellInventoryGroupPanel& group(int level) { return *list().GroupOfLevel(level); }
  // Finds the cell by the spell it shows now, so the result changes when the list is initialized
  // again. A missing spell throws with its Id, which says more in a test log than a null
  // dereference.
  InvViews::SpellInventoryCell& cell(const std::string& spellId) {
    for (auto* c : list().AllCells()) {
      if (c->GetViewEntity() && c->GetViewEntity()->Id == spellId) return *c;
    }
    throw std::runtime_error("no cell for " + spellId);
  }
  // The screen path of a node, for taps through the real hit testing.
  static std::string PathOf(const ui::Node& node) {
    // Cuts off the first segment, as Automation takes paths from below the screen's root:
    // "Match/A/B" becomes "A/B". A path without a slash is returned whole.
    std::string path = node.GetPath();
    const auto slash = path.find('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  ui::Automation::TapResult Tap(const ui::Node& node) { return automation->Tap(PathOf(node)); }

  // The same message opens and closes the inventory, so a second call undoes the first.
  void Toggle() {
    MessageBroker::Default().Publish(Inv::ToggleSpellsInventoty{});
  }
  // Opens the inventory and waits for its fade.
  void Open() {
    Toggle();
    Run(0.3);
  }
  // Looks at the whole chain of parents: a panel that is active itself but sits under a hidden one
  // counts as not shown.
  bool IsShown(const ui::Component& c) const { return c.GetNode().IsActiveInHierarchy(); }
  // Every shown, non-empty text under node whose laid-out size exceeds its box.
  static std::vector<std::string> Overflows(const ui::Node& node) {
    std::vector<std::string> out;
    for (ui::Text* text : node.GetComponentsInChildren<ui::Text>()) {
      if (text->GetText().empty()) continue;
      const ui::Rect box = text->GetNode().GetRect();
      const ui::Rect used = text->GetLayout().bounds;
      // Half a unit is allowed for rounding: in a box 100 wide, a text of 100.4 passes and one of
      // 100.6 is reported. An empty result means that everything fits.
      if (used.w > box.w + 0.5f || used.h > box.h + 0.5f) out.push_back(text->GetNode().GetPath() + ": " + text->GetText());
    }
    return out;
  }

  SpellsScene scene;
  std::unique_ptr<ui::Automation> automation;
  rx::CompositeDisposable bag;
  std::vector<bool> requests;
  std::vector<Orvane::Scripts::Match::Connection::BehaviorStatus> behaviors;
  std::vector<Orvane::Scripts::Match::Entities::UserActionNames> actions;
  int unstable = 0;
};

}  // namespace spells_testing
