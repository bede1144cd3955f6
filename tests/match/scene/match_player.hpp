// A player for the end-to-end runs and the screenshots: taps the match screen's real buttons
// (a level-up once the mana allows, one spell cast through the inventory, then draws and
// stays), and a recorder of the dialogs that came into view, in order.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/common/command_queue.hpp"
#include "tests/match/scene/match_harness.hpp"
#include "tests/match/scene/match_paths.hpp"

namespace match_scene_testing {

namespace P = paths;

// What the dialogs showed, in order: each time one of them comes into view.
class DialogRecorder {
 public:
  explicit DialogRecorder(MatchHarness& h) : _h(h) {}
  void Sample() {
    Look(P::MatchStartPanel, [&] { return std::string("MatchStart"); });
    Look(P::GameStartPanel, [&] { return "GameStart " + _h.TextOf(P::GameCountText); });
    Look(P::MessagePanel, [&] { return "Message " + _h.TextOf(P::MessageText); });
    Look(P::GameResultPanel, [&] { return "GameResult " + _h.TextOf(P::GameResultText); });
    Look(P::MatchResultPanel, [&] { return "MatchResult " + _h.TextOf(P::MatchResultText); });
    for (const std::string& t : _h.OverflowingTexts()) overflows.insert(t);
  }
  std::vector<std::string> shown;
  std::set<std::string> overflows;

 private:
  void Look(const char* path, const std::function<std::string()>& what) {
    const bool now = _h.Visible(path);
    bool& before = _visible[path];
    if (now && !before) shown.push_back(what());
    before = now;
  }
  MatchHarness& _h;
  std::map<std::string, bool> _visible;
};

// Plays the player's turns by tapping the real buttons: a level-up once the mana allows, one
// spell cast through the inventory, then draws and stays.
class Player {
 public:
  explicit Player(MatchHarness& h) : _h(h) {}
  // One step of play when the screen waits for the player; true when something was tapped.
  bool Act() {
    const ::Common::CommandQueue& queue = ::Common::CommandQueue::Instance();
    if (queue.IsPlaying() || queue.WaitingCount() > 0) return false;
    // A moment after each tap for what it opens or sends.
    if (_cooldown > 0) {
      --_cooldown;
      return false;
    }
    const bool tapped = Decide();
    if (tapped) _cooldown = 20;
    return tapped;
  }
  bool Decide() {
    if (_h.Visible(P::SpellRootPanel)) return InInventory();
    if (!_h.Tappable(P::DrawButton) && !_h.Tappable(P::StayButton)) return false;
    const int mana = std::atoi(_h.TextOf(P::ManaText).c_str());
    if ((!leveledUp && mana >= 30) || (!cast && mana >= 10)) {
      if (_inventoryTries++ < 3) return _h.Tap(P::SpellButton);
    }
    if (_h.Tappable(P::DrawButton) && drawsInGame() < 2) {
      ++_draws[GameKey()];
      ++draws;
      return _h.Tap(P::DrawButton);
    }
    ++stays;
    return _h.Tap(P::StayButton);
  }
  std::string Describe() const {
    std::string cell = _h.FindShown(P::SpellList, "ReplicateHigh");
    return "leveledUp=" + std::to_string(leveledUp) + " cast=" + std::to_string(cast) + " pending=" + _pending +
           " tries=" + std::to_string(_inventoryTries) + " inventory=" + std::to_string(_h.Visible(P::SpellRootPanel)) +
           " spellTappable=" + std::to_string(_h.Tappable(P::SpellButton)) + " drawTappable=" +
           std::to_string(_h.Tappable(P::DrawButton)) + " cell=" + cell + " inactive=" +
           (cell.empty() ? "" : _h.FindShown(cell, "InactivePanel")) + " confirm=" + _h.FindShown(P::SpellPanels, "ConfirmButton");
  }
  bool leveledUp = false;
  bool cast = false;
  int draws = 0;
  int stays = 0;

 private:
  bool InInventory() {
    const std::string panels = P::SpellPanels;
    // A cast or level-up panel waiting for its confirmation (fading in, or not affordable).
    if (std::string confirm = _h.FindShown(panels, "ConfirmButton"); !confirm.empty()) {
      if (!_h.Tappable(confirm)) {
        if (++_waits < 60) return false;
        // Not to be had after all: give it up.
        if (_pending == "level") leveledUp = true;
        if (_pending == "cast") cast = true;
        _pending.clear();
        _waits = 0;
        return _h.Tap(_h.FindShown(panels, "CancelButton"));
      }
      if (_pending == "level") leveledUp = true;
      if (_pending == "cast") cast = true;
      _pending.clear();
      _inventoryTries = 0;
      _waits = 0;
      return _h.Tap(confirm);
    }
    if (!leveledUp) {
      std::string button = _h.FindShown(P::SpellList, "ShowLevelUpPanelButton");
      if (!button.empty() && _h.Tappable(button)) {
        _pending = "level";
        return _h.Tap(button);
      }
    }
    if (!cast) {
      for (const char* spell : {"ReplicateHigh", "ReplicateLow"}) {
        std::string cell = _h.FindShown(P::SpellList, spell);
        if (cell.empty()) continue;
        if (!_h.FindShown(cell, "InactivePanel").empty()) continue;
        _pending = "cast";
        const bool reached = _h.Tap(cell);
        if (std::getenv("ORVANE_E2E_TRACE")) std::printf("tap %s reached=%d\n", cell.c_str(), reached);
        return reached;
      }
    }
    // Nothing to do here: close the inventory.
    std::string close = _h.FindShown(P::SpellRootPanel, "BackGroundButton");
    _inventoryTries = 3;
    return !close.empty() && _h.Tap(P::SpellButton);
  }
  std::string GameKey() const { return _h.TextOf(P::GameCountText); }
  int drawsInGame() { return _draws[GameKey()]; }

  MatchHarness& _h;
  std::map<std::string, int> _draws;
  std::string _pending;
  int _inventoryTries = 0;
  int _waits = 0;
  int _cooldown = 0;
};

}  // namespace match_scene_testing
