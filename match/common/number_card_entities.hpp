// Records the match manager publishes for the number-card area: one hand at a time, and the
// show-deck view of both hands and the deck. Copies of the snapshot parts, built per publication.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/entities/match_entities.hpp"
#include "platform/record/record.hpp"

namespace Orvane::Scripts::Match::NumberCard {

// One player's hand at a progress step.
struct NumberCardsFieldEntity {
  int32_t Goal = 0;
  bool IsMine = false;  // the hand belongs to the local player
  std::vector<Entities::NumberCardEntity> NumberCards;
  int32_t GainMana = 0;                      // that player's latest mana gain
  std::optional<std::string> BonusManaText;  // its label, or null
};
ORVANE_RECORD(NumberCardsFieldEntity, Goal, IsMine, NumberCards, GainMana, BonusManaText)

// The deck and both hands, for the show-deck panel; published only while the deck is not out.
struct NumberCardShowDeckEntity {
  int32_t Goal = 0;
  std::vector<int32_t> Deck;  // in draw order
  std::vector<Entities::NumberCardEntity> PlayerNumberCards;
  std::vector<Entities::NumberCardEntity> OpponentNumberCards;
};
ORVANE_RECORD(NumberCardShowDeckEntity, Goal, Deck, PlayerNumberCards, OpponentNumberCards)

}  // namespace Orvane::Scripts::Match::NumberCard
