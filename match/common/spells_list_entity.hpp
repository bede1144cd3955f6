// The record the match manager publishes for the spell inventory at each progress step.
#pragma once

#include <optional>
#include <vector>

#include "match/entities/match_entities.hpp"
#include "platform/record/record.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory {

// Whose turn it is, the local player's match status and the spells that player cast this game.
struct SpellsListEntity {
  bool IsMyTurn = false;
  Entities::MatchStatusEntity MatchStatusEntity;
  std::optional<std::vector<Entities::SpellEntity>> UsedSpells;  // null until a spell is cast
};
ORVANE_RECORD(SpellsListEntity, IsMyTurn, MatchStatusEntity, UsedSpells)

}  // namespace Orvane::Scripts::Match::Spells::Inventory
