// The solo page's views: the season line, the list of difficulties (open rows with name, reward
// and cleared mark; locked rows) and the busy overlay shown while a solo match is made.
#pragma once

#include <string>
#include <vector>

#include "backend/entities/home_entities.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"
#include "shell/widgets/loading_panel.hpp"

namespace Orvane::Scripts::Home::Solo::Views {

class SeasonView : public ui::Component {
 public:
  ui::Ref<ui::Text> SeasonText;
  ui::Ref<ui::Text> EndsInText;

  // SeasonText = "Season " + Id; EndsInText = "Ends in" (white at half opacity) + " " + EndsIn.
  void SetSeason(const Entities::SeasonEntity& season);
};

// A row of the list; the opponent's picture is set in the layout.
class BaseCell : public ui::Component {
 public:
  ui::Ref<ui::Image> EnemyImage;
};

class DifficultyEnabledCell : public BaseCell {
 public:
  ui::Ref<ui::Button> BackgroundButton;
  ui::Ref<ui::Text> NameText;
  ui::Ref<ui::Text> ClearedText;
  ui::Ref<ui::Text> RewardAmountText;
  ui::Ref<ui::Node> RewardPanel;

  const Entities::SoloDifficultyEntity& GetEntity() const { return _entity; }
  // Shows the difficulty: NameText = Name, RewardAmountText = Reward in decimal.
  void SetEntity(const Entities::SoloDifficultyEntity& entity);
  // The reward shown only when not cleared, the cleared mark only when cleared.
  void IsCleared(bool isCleared);

 private:
  Entities::SoloDifficultyEntity _entity;
};

// A locked row: nothing of its own.
class DifficultyDisabledCell : public BaseCell {};

class MainView : public ui::Component {
 public:
  // The busy overlay while a solo match is made.
  ui::Ref<Scripts::Common::LoadingPanel> MakingSingleMatchPanel;
  ui::Ref<ui::Node> ScrollViewContent;
  ui::Ref<ui::Node> EnabledCellTemplate;
  ui::Ref<ui::Node> DisabledCellTemplate;
  ui::Ref<Views::SeasonView> SeasonView;
  // The rows made, in list order.
  std::vector<ui::Ref<BaseCell>> Cells;

  // Builds the standard look filling parent (the solo page): the season line, the list with its
  // two hidden row templates, and the overlay on overlayParent (above the whole screen).
  static MainView& Create(ui::Node& parent, ui::Node& overlayParent, const std::string& name = "MainView");

  void SetSeason(const Entities::SeasonEntity& seasonEntity);
  // Replaces the rows: one per entity in order, open (canChallenge) or locked.
  void AddDifficulties(const std::vector<Entities::SoloDifficultyEntity>& entities);
};

}  // namespace Orvane::Scripts::Home::Solo::Views
