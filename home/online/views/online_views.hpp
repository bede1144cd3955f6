// The online lobby's panels: the player's own panel (name, rating, avatar, start and ranking
// buttons, name editing), the avatar selector, the match-waiting panel, the character selector
// with its character cards, the character detail, the ranking list and the settings. They hold
// no lobby logic: they show what the controller hands them and return animation sequences.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/entities/home_entities.hpp"
#include "backend/entities/user_entities.hpp"
#include "match/master/view_entity_factory.hpp"
#include "match/spells/inventory/views/spell_list_panel.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/scroll.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"
#include "shell/widgets/avatar_image.hpp"
#include "shell/widgets/button_panel.hpp"
#include "shell/widgets/logo_panel.hpp"
#include "shell/widgets/orvane_color.hpp"
#include "shell/widgets/sound_button_panel.hpp"

namespace Orvane::Scripts::Home::Online::Views {

using Scripts::Common::AvatarImage;
using Scripts::Common::ButtonPanel;

class MatchPlayerPanel : public ui::Component {
 public:
  static constexpr const char* _imgFilePath = "Sprites/Avatars/";
  static constexpr double FadeInDuration = 0.5;

  ui::Ref<ButtonPanel> StartButtonPanel;
  ui::Ref<ui::Text> RatingText;
  ui::Ref<ui::InputField> InputField;
  ui::Ref<ui::Button> DoneEditingButton;
  ui::Ref<ui::Node> DisplayedNamePanel;
  ui::Ref<ui::Text> DisplayedNameText;
  ui::Ref<ui::Text> PlaceHolderText;
  ui::Ref<ui::Button> EditNameButton;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Text> EditErrorText;
  ui::Ref<ButtonPanel> RankingButton;
  ui::Ref<Scripts::Common::AvatarImage> AvatarImage;

  // Shows the message under the name field (hides it when none); the done button is usable only
  // without one.
  void SetEditErrorMessage(const std::optional<std::string>& message);
  void SetAvatarImage(const std::string& avatarImageName);
  // Editing: the name field with the done button; else the displayed name with its edit button.
  void ShowEditing(bool editing);

 protected:
  void Start() override;
};

class AvatarSelector : public ui::Component {
 public:
  static constexpr const char* _imgFilePath = "Sprites/Avatars/";

  ui::Ref<ui::Button> BackgroundButton;
  ui::Ref<ui::Node> HorizontalLayoutGroup;
  ui::Ref<ui::Node> AvatarImageObject;
  // The four dimming bands around the cut-out (below, above, left, right of it).
  std::array<ui::Ref<ui::Node>, 4> DimBands;
  std::vector<ui::Ref<Scripts::Common::AvatarImage>> AvatarImages;

  // Makes the choices "0" to "3" (once; a second call remakes them).
  void Initialize();
  // Leaves the rectangle of target undimmed, so the player's avatar shows through.
  void SetUnmaskTarget(ui::Node& unmaskTransform);
};

class MatchWaitingPanel : public ui::Component {
 public:
  static constexpr double _repeatAnimationDuration = 1;
  static constexpr const char* CancelingText = "Canceling";

  ui::Ref<ButtonPanel> RetryButton;
  ui::Ref<ButtonPanel> CancelButton;
  ui::Ref<ui::Text> StatusText;
  ui::Ref<ui::CanvasGroup> CanvasGroup;

  void StartMatching();
  void JoinMatch();
  void StartCancelingMatch();
  void ShowRetry();
  // The status with one, two, three dots a third of a second apart, looping for ever (stopped).
  tween::Sequence makeTextSequence(const std::string& statusText);
  const tween::Sequence& TextSequence() const { return _textSequence; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Animate(const std::string& text, bool retry, bool cancel);
  void ShowButtons(bool retry, bool cancel);
  tween::Sequence _textSequence;
};

class CharacterCard : public ui::Component {
 public:
  std::vector<ui::Ref<ui::Text>> NameTexts;
  ui::Ref<Match::Spells::Inventory::Views::SpellListPanel> SpellListPanel;
  ui::Ref<ui::Button> Button;
  ui::Ref<ui::Image> FrontImage;
  ui::Ref<ui::Image> BackImage;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  std::string CharactorId;

  void Initialize(const std::string& characterId, const std::string& characterName,
                  const Match::Spells::LevelViewEntityMap& levelViewEntityMap, tween::Color color);

 protected:
  void Start() override;

 private:
  std::optional<std::uint64_t> _soundListener;
};

class CharacterPanel : public ui::Component {
 public:
  ui::Ref<Views::CharacterCard> CharacterCard;
  ui::Ref<ButtonPanel> DetailButtonPanel;

  void Initialize(const Entities::CharacterEntity& entity, const Match::Spells::LevelViewEntityMap& spellLevelViewEntityMap,
                  tween::Color color);
  const Entities::CharacterEntity& GetCharacterEntity() const { return _characterEntity; }
  const Match::Spells::LevelViewEntityMap& GetSpellLevelViewEntityMap() const { return _spellLevelViewEntityMap; }

 private:
  Entities::CharacterEntity _characterEntity;
  Match::Spells::LevelViewEntityMap _spellLevelViewEntityMap;
};

// One panel per character of the master data, in a row that scrolls sideways when they do not
// all fit; the three colours repeat in order when there are more characters than colours.
class CharacterSelectorPanel : public ui::Component {
 public:
  static constexpr double FadeDuration = 0.5;
  static constexpr double CharactorFadeOutDuration = 1;
  static constexpr std::array<Scripts::Common::Color32, 3> Colors{
      Scripts::Common::Color32{119, 43, 216, 255}, Scripts::Common::Color32{19, 46, 141, 255},
      Scripts::Common::Color32{15, 170, 96, 255}};

  std::vector<ui::Ref<CharacterPanel>> CharacterPanels;
  ui::Ref<ui::Button> BackgroundButton;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  // Where the panels are made, and the template they are made from.
  ui::Ref<ui::Node> PanelsContent;
  ui::Ref<ui::Node> CharacterPanelTemplate;

  // Makes one panel per character (GlobalVariables' master data when none are given).
  void Initialize(const std::vector<Entities::CharacterEntity>& characters);
  void InitializeFromMasterData();
  tween::Sequence ShowAnimation();
  tween::Sequence HideAnimation();
  tween::Sequence SelectCharacter(CharacterPanel& characterPanel);

 protected:
  void Start() override;
};

class CharacterDetailPanel : public ui::Component {
 public:
  static constexpr double FadeDuration = 0.5;
  static constexpr Scripts::Common::Color32 SelectedColor{119, 43, 216, 255};

  ui::Ref<ui::Text> CharacterNameText;
  ui::Ref<ui::Text> DesctiptionText;
  ui::Ref<Match::Spells::Inventory::Views::SpellListPanel> SpellListPanel;
  ui::Ref<ui::Button> BackgroundButton;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Node> EffectPanel;
  ui::Ref<ui::Text> EffectText;

  void SetData(const Entities::CharacterEntity& entity, const Match::Spells::LevelViewEntityMap& levelViewEntityMap);
  tween::Sequence ShowAnimation();
  tween::Sequence HideAnimation();
  void UnselectAllSpell();

 protected:
  void Start() override;
};

class RankingCell : public ui::Component {
 public:
  ui::Ref<Scripts::Common::AvatarImage> AvatarImage;
  ui::Ref<ui::Text> UserNameText;
  ui::Ref<ui::Text> RatingText;
  ui::Ref<ui::Text> RankingText;
};

class RankingPanel : public ui::Component {
 public:
  ui::Ref<ButtonPanel> CloseButton;
  ui::Ref<ui::Node> ScrollPanel;
  ui::Ref<ui::Node> CellTemplate;
  std::vector<ui::Ref<RankingCell>> CellObjects;

  void AddRanking(const std::vector<User::RankingUserEntity>& entities);
};

class SettingsPanel : public ui::Component {
 public:
  ui::Ref<ui::Button> BackgroundButton;
  ui::Ref<Scripts::Common::SoundButtonPanel> BGMButton;
  ui::Ref<Scripts::Common::SoundButtonPanel> SEButton;
  ui::Ref<ButtonPanel> TutorialButton;
};

class OnlineMatchPanel : public ui::Component {
 public:
  ui::Ref<Views::MatchWaitingPanel> MatchWaitingPanel;
  ui::Ref<Views::MatchPlayerPanel> MatchPlayerPanel;
  ui::Ref<Views::RankingPanel> RankingPanel;
  ui::Ref<ButtonPanel> SettingsButton;
  ui::Ref<ButtonPanel> SupportButton;
  ui::Ref<Scripts::Common::LogoPanel> LogoPanelBefore;
  ui::Ref<ui::Node> LogoPanelAfter;
  ui::Ref<Views::CharacterSelectorPanel> CharacterSelectorPanel;
  ui::Ref<Views::CharacterDetailPanel> CharacterDetailPanel;
  ui::Ref<Views::AvatarSelector> AvatarSelector;
  ui::Ref<Views::SettingsPanel> SettingsPanel;

  // Builds the lobby's standard look: the logo, the player panel and the side buttons on page,
  // the selectors, waiting panel, ranking and settings on overlay (above the whole screen).
  static OnlineMatchPanel& Create(ui::Node& page, ui::Node& overlay, const std::string& name = "OnlineMatchPanel");

 protected:
  void Start() override;
};

}  // namespace Orvane::Scripts::Home::Online::Views
