// The inventory's spell list.
#include "match/spells/inventory/views/spell_list_panel.hpp"

#include "match/spells/inventory/views/inventory_look.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/stage.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {

// Builds a vertical scrolling list of spell groups and controls what can be tapped in it. Create
// lays out the scroll area and keeps one inactive group template, which Initialize clones into the
// content for the levels of its map. ControlCells and DisplayMode then set what is usable, walking
// GroupPanelObjects and skipping refs whose object is gone. The tutorial calls disable the list
// first, then enable one target and arm a tap on it. These modes write the same cell state, so the
// latest call decides what responds.
SpellListPanel& SpellListPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.Stretch();
  node.AddComponent<ui::Image>(ui::Color::FromRgba(0x00000000));  // catches drags between groups
  node.AddComponent<ui::RectMask>();
  auto& scroll = node.AddComponent<ui::ScrollRect>();
  scroll.SetHorizontal(false);
  scroll.SetMovement(ui::ScrollRect::Movement::Elastic);

  ui::Node& content = node.AddChild("ScrollView");
  content.SetAnchors({0, 1}, {1, 1});
  // Anchored to the top edge with the pivot at the top, the content grows downwards as groups are
  // added. Its width follows the parent and its height comes from the fitter.
  content.SetPivot({0.5f, 1});
  content.SetSizeDelta({0, 0});
  auto& column = content.AddComponent<ui::VerticalLayoutGroup>();
  column.controlChildWidth = true;
  column.controlChildHeight = true;
  column.forceExpandWidth = true;
  column.spacing = 8;
  column.padding = {10, 10, 10, 10};
  content.AddComponent<ui::ContentSizeFitter>();
  scroll.SetContent(&content);

  ui::Node& templates = node.AddChild("Templates");
  // The holder stays inactive so the template itself is not shown. It serves only as the source
  // that Initialize copies.
  templates.SetActive(false);
  auto& groupTemplate = SpellInventoryGroupPanel::Create(templates, "InventoryGroupTemplate");

  auto& list = node.AddComponent<SpellListPanel>();
  list.ScrollRect = scroll;
  list.ScrollView = content;
  list.InventoryGroupTemplate = groupTemplate.GetNode();
  return list;
}

void SpellListPanel::Clear() {
  for (auto& group : GroupPanelObjects) {
    if (SpellInventoryGroupPanel* panel = group.Get()) {
      ui::Node& node = panel->GetNode();
      node.SetActive(false);  // out of the layout at once; gone at the end of the frame
      node.Destroy();
    }
  }
  GroupPanelObjects.clear();
  // The armed taps belong to cells and buttons that were just destroyed, so the armed target goes
  // with them. After a rebuild a tutorial step has to be activated again.
  _tutorialTaps.Clear();
  _tutorialSpellId.reset();
  _tutorialLevel.reset();
}

// Starts from an empty list, so repeated calls do not pile up groups. If the template or the
// content is gone, the list stays empty.
void SpellListPanel::Initialize(const LevelViewEntityMap& levelViewEntityMap) {
  Clear();
  ui::Node* templateNode = InventoryGroupTemplate.Get();
  ui::Node* content = ScrollView.Get();
  if (!templateNode || !content) return;
  // The map runs in ascending level order and the column fills from the top, so it is walked
  // backwards: levels 1, 2, 3 become Level3, Level2, Level1.
  for (auto it = levelViewEntityMap.rbegin(); it != levelViewEntityMap.rend(); ++it) {
    ui::Node& copy = GetStage().Instantiate(*templateNode, *content);
    copy.SetName("Level" + std::to_string(it->first));
    copy.SetActive(true);
    auto* group = copy.GetComponent<SpellInventoryGroupPanel>();
    if (!group) continue;
    group->AddCells(it->first, it->second);
    GroupPanelObjects.emplace_back(group);
  }
}

// Works by reset and exclusion: all cells are enabled first, then those of used spells are
// disabled, so a spell that has left usedSpells becomes usable again. The reset also lifts the
// restriction set by ActivateSpell, which therefore has to be called after this.
tween::Sequence SpellListPanel::ControlCells(const std::optional<std::vector<Entities::SpellEntity>>& usedSpells,
                                             const Entities::MatchStatusEntity& matchStatus) {
  for (SpellInventoryCell* cell : AllCells()) cell->SetInteractable(true);
  tween::Sequence s;
  for (auto& ref : GroupPanelObjects) {
    SpellInventoryGroupPanel* group = ref.Get();
    if (!group) continue;
    group->SetCurrentLevel(s, matchStatus.Level, matchStatus.LevelUpMana, matchStatus.Mana);
    for (auto& cellRef : group->CellObjects) {
      SpellInventoryCell* cell = cellRef.Get();
      if (!cell) continue;
      cell->setMana();
      const auto& spell = cell->GetViewEntity();
      // Without a list of used spells, or with an empty one, no cell is disabled. A cell that
      // holds no spell stays enabled too.
      if (!spell || !usedSpells) continue;
      for (const auto& used : *usedSpells) {
        // Spells are compared by Id, not by object. If two cells show the same Id, both are
        // disabled, because the break leaves only the search through usedSpells.
        if (used.Id == spell->Id) {
          cell->SetInteractable(false);
          break;
        }
      }
    }
  }
  return tween::Sequence();
}

void SpellListPanel::DisplayMode() {
  tween::Sequence s;
  for (auto& ref : GroupPanelObjects) {
    // A player level of 99 puts a group of level 5, for example, among the unlocked ones. The
    // level-up button belongs to the next level, here 100, so no group up to 99 offers it.
    if (SpellInventoryGroupPanel* group = ref.Get()) group->SetCurrentLevel(s, 99, 0, 0);
  }
  for (SpellInventoryCell* cell : AllCells()) {
    cell->setMana();
    cell->SetInteractable(true);
  }
}

void SpellListPanel::DisableAllButtons() {
  for (auto& ref : GroupPanelObjects) {
    if (SpellInventoryGroupPanel* group = ref.Get()) group->InactivateLevelUpButton();
  }
  for (SpellInventoryCell* cell : AllCells()) {
    cell->SetInteractable(false);
    // Ends the highlight of an earlier tutorial step, so that two cells do not stay highlighted
    // after the step changes.
    cell->StopColorChangeAnimation();
  }
}

// If no cell holds spellId, the whole list stays disabled and no tap is armed.
void SpellListPanel::ActivateSpell(const std::string& spellId) {
  DisableAllButtons();
  for (SpellInventoryCell* cell : AllCells()) {
    const auto& spell = cell->GetViewEntity();
    if (spell && spell->Id == spellId) {
      cell->SetInteractable(true);
      cell->StartColorChangeAnimation();
    }
  }
  // ArmTutorialTaps arms whichever targets are set, so the level of an earlier step has to be
  // reset before it runs.
  _tutorialLevel.reset();
  _tutorialSpellId = spellId;
  ArmTutorialTaps();
}

void SpellListPanel::ActivateLevelUp(int32_t level) {
  DisableAllButtons();
  for (auto& ref : GroupPanelObjects) {
    SpellInventoryGroupPanel* group = ref.Get();
    if (!group) continue;
    if (group->Level() == level) {
      group->ActivateLevelUpButton();
    } else {
      group->InactivateLevelUpButton();
    }
  }
  _tutorialSpellId.reset();
  _tutorialLevel = level;
  ArmTutorialTaps();
}

void SpellListPanel::ArmTutorialTaps() {
  // Drops the subscriptions of the previous step, or its taps would publish as well. Clear leaves
  // the container usable for new subscriptions, whereas Dispose in OnDestroy is final.
  _tutorialTaps.Clear();
  // One tap message per activation: the first tap on the allowed control disarms the rest.
  auto published = std::make_shared<bool>(false);
  auto disarm = [this, published] {
    *published = true;
    _tutorialSpellId.reset();
    _tutorialLevel.reset();
  };
  if (_tutorialSpellId) {
    for (SpellInventoryCell* cell : AllCells()) {
      const auto& spell = cell->GetViewEntity();
      if (!spell || spell->Id != *_tutorialSpellId || !cell->BackgroundButton) continue;
      cell->BackgroundButton->OnClickAsObservable()
          .Subscribe([published, disarm] {
            if (*published) return;
            // Disarming comes before publishing: a receiver that activates the next step during
            // Publish sets a new target, which a later reset would wipe out.
            disarm();
            Scripts::Common::MessageBroker::Default().Publish(Tutorial::TutorialTapSpellMessage{});
          })
          .AddTo(_tutorialTaps);
    }
  }
  if (_tutorialLevel) {
    for (auto& ref : GroupPanelObjects) {
      SpellInventoryGroupPanel* group = ref.Get();
      if (!group || !group->ShowLevelUpPanelButton) continue;
      group->ShowLevelUpPanelButton->OnClickAsObservable()
          .Subscribe([published, disarm] {
            if (*published) return;
            disarm();
            Scripts::Common::MessageBroker::Default().Publish(Tutorial::TutorialTapLevelUpButtonMessage{});
          })
          .AddTo(_tutorialTaps);
    }
  }
}

// Collected anew on each call from the refs still alive. The raw pointers carry no ownership, so
// use them at once and do not keep them across a Clear or Initialize.
std::vector<SpellInventoryCell*> SpellListPanel::AllCells() const {
  std::vector<SpellInventoryCell*> cells;
  for (const auto& ref : GroupPanelObjects) {
    SpellInventoryGroupPanel* group = ref.Get();
    if (!group) continue;
    for (const auto& cellRef : group->CellObjects) {
      if (SpellInventoryCell* cell = cellRef.Get()) cells.push_back(cell);
    }
  }
  return cells;
}

// Returns the first live group with this level, or nullptr when the list has none.
SpellInventoryGroupPanel* SpellListPanel::GroupOfLevel(int32_t level) const {
  for (const auto& ref : GroupPanelObjects) {
    if (SpellInventoryGroupPanel* group = ref.Get(); group && group->Level() == level) return group;
  }
  return nullptr;
}

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
