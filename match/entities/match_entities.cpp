// Lookup methods of the snapshot records and the snapshot reader.
#include "match/entities/match_entities.hpp"

#include "match/entities/enum_extensions.hpp"

namespace Orvane::Scripts::Match::Entities {

namespace {

// Finds players' entries in a match snapshot by user id and reads such a snapshot from JSON.
// FindFirst does the scan for the lookups that return a pointer: it gives the address of the first
// entry that fits, or null. Its return type follows the constness of the list, so the const and
// the changeable overloads share it. The pointers lead into the snapshot's own lists and must not
// be used once the list is resized or the snapshot is gone.
template <class List, class Key>
auto FindFirst(List& list, Key key) -> decltype(&list.front()) {
  for (auto& entry : list)
    if (key(entry)) return &entry;
  return nullptr;
}

}  // namespace

// Gives no value when Name fits no member, so an unknown action can be told apart from a known
// one.
std::optional<UserActionNames> UserActionEntity::GetActionName() const {
  return Common::EnumExtensions::FromDescription<UserActionNames>(Name);
}

// Compares the texts without converting Name first, so an unknown name simply gives false.
bool UserActionEntity::IsAction(UserActionNames kind) const {
  return Name == Common::EnumExtensions::GetDescription(kind);
}

const GameStatusEntity* GameEntity::GetMyGameStatus(std::string_view myId) const {
  return FindFirst(Statuses, [&](const GameStatusEntity& s) { return s.UserId == myId; });
}
// The changeable overload lets a caller update the entry in place, inside the snapshot.
GameStatusEntity* GameEntity::GetMyGameStatus(std::string_view myId) {
  return FindFirst(Statuses, [&](const GameStatusEntity& s) { return s.UserId == myId; });
}
// The opponent is the first entry with another id, which fits a list of two players. With entries
// A and B, the id A gives B, but an id that is not in the list gives A rather than null.
const GameStatusEntity* GameEntity::GetOpponentGameStatus(std::string_view myId) const {
  return FindFirst(Statuses, [&](const GameStatusEntity& s) { return s.UserId != myId; });
}
GameStatusEntity* GameEntity::GetOpponentGameStatus(std::string_view myId) {
  return FindFirst(Statuses, [&](const GameStatusEntity& s) { return s.UserId != myId; });
}
bool GameEntity::IsMyTurn(std::string_view myId) const { return TurnUserId == myId; }

// The match is over as soon as one player's health is 0 or less; a health of 1 still plays on. An
// empty list gives false.
bool MatchEntity::IsMatchSet() const {
  for (const MatchStatusEntity& s : Statuses)
    if (s.CurrentHealth < 1) return true;
  return false;
}
const MatchStatusEntity* MatchEntity::GetMatchStatus(std::string_view id) const {
  return FindFirst(Statuses, [&](const MatchStatusEntity& s) { return s.UserId == id; });
}
MatchStatusEntity* MatchEntity::GetMatchStatus(std::string_view id) {
  return FindFirst(Statuses, [&](const MatchStatusEntity& s) { return s.UserId == id; });
}
const MatchStatusEntity* MatchEntity::GetOpponentMatchStatus(std::string_view myId) const {
  return FindFirst(Statuses, [&](const MatchStatusEntity& s) { return s.UserId != myId; });
}
MatchStatusEntity* MatchEntity::GetOpponentMatchStatus(std::string_view myId) {
  return FindFirst(Statuses, [&](const MatchStatusEntity& s) { return s.UserId != myId; });
}
// The index counts from 0 in the order of Statuses, not of Users.
std::optional<int32_t> MatchEntity::GetUserIndex(std::string_view myId) const {
  for (size_t i = 0; i < Statuses.size(); ++i)
    if (Statuses[i].UserId == myId) return static_cast<int32_t>(i);
  return std::nullopt;
}
// Searches Users by Id, a separate list from Statuses. Any player's id will do, not just one's
// own.
const MatchUserEntity* MatchEntity::GetUser(std::string_view myId) const {
  return FindFirst(Users, [&](const MatchUserEntity& u) { return u.Id == myId; });
}
MatchUserEntity* MatchEntity::GetUser(std::string_view myId) {
  return FindFirst(Users, [&](const MatchUserEntity& u) { return u.Id == myId; });
}

// Takes JSON that is already parsed, while the overload below starts from text. The shared pointer
// keeps the snapshot alive as long as someone holds it.
std::shared_ptr<MatchEntity> ReadMatch(const nlohmann::json& value) {
  return rec::Read<std::shared_ptr<MatchEntity>>(value);
}

std::shared_ptr<MatchEntity> ReadMatch(std::string_view jsonText) {
  return rec::Parse<std::shared_ptr<MatchEntity>>(jsonText);
}

}  // namespace Orvane::Scripts::Match::Entities
