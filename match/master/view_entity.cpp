// Building view entities from master records.
#include "match/master/view_entity.hpp"

namespace Orvane::Scripts::Match::Spells {

// Works in one pass over the source text and resumes the search behind each match, so a
// placeholder inside the replacement is not expanded again.
std::string ReplaceAll(std::string_view text, std::string_view placeholder, std::string_view replacement) {
  // An empty placeholder matches at every position without moving from forward, so the loop below
  // would not end.
  if (placeholder.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
    out.append(text.substr(from, at - from));
    out.append(replacement);
    from = at + placeholder.size();
  }
  out.append(text.substr(from));
  return out;
}

// Identity and cost come from the master record, not the snapshot spell: Name "Draw %N" with
// Argument "2" gives "Draw 2".
ViewEntity ViewEntity::Initialize(const MasterEntity& masterEntity,
                                  const Entities::SpellEntity& spellEntity) {
  ViewEntity view;
  view.Id = masterEntity.Id;
  view.Level = masterEntity.Level;
  view.Argument = spellEntity.Argument.value_or(std::string());
  view.Name = ReplaceAll(masterEntity.Name, ArgumentPlaceholder, view.Argument);
  view.Effect = ReplaceAll(masterEntity.Effect, ArgumentPlaceholder, view.Argument);
  view.Mana = masterEntity.Mana;
  view.Order = masterEntity.Order;
  view.Characters = masterEntity.Characters;
  view.SetImgPath(masterEntity.ImgName);
  return view;
}

void ViewEntity::SetImgPath(std::string_view imgName) {
  // Assigning drops the previous path, so a second call does not stack folders.
  _imgPath.assign(ImgFolder);
  _imgPath.append(imgName);
}

}  // namespace Orvane::Scripts::Match::Spells
