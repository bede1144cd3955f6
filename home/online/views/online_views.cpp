// The lobby panels' behaviour and their standard look.
#include "home/online/views/online_views.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "match/spells/inventory/views/inventory_look.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/stage.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/localization/localization.hpp"
#include "shell/sound/sound_manager.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Home::Online::Views {

using Scripts::Common::Localization;
using Scripts::Common::OrvaneColor;

namespace {

constexpr tween::Color kWhite{1, 1, 1, 1};
constexpr tween::Color kDim{0, 0, 0, 0.6f};

// Lays a node between the anchors with an inset on each side; a negative inset reaches past the
// anchor line. With both anchors on the top edge, bottom -100 and top 20 give a height of -(-100 +
// 20) = 80 and a centre at (-100 - 20) / 2 = -60, so the strip runs from 20 to 100 below that
// edge. The position formula takes the node's pivot to be its centre.
void Span(ui::Node& node, ui::Vec2 min, ui::Vec2 max, float left = 0, float bottom = 0, float right = 0, float top = 0) {
  node.SetAnchors(min, max);
  node.SetSizeDelta({-(left + right), -(bottom + top)});
  node.SetAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

// The text starts empty on a single line and shrinks down to 40% of its size to fit, so size 56
// may drop to 22.4. Callers that need several lines turn wrapping back on afterwards.
ui::Text& AddText(ui::Node& parent, const std::string& name, float size, tween::Color color,
                  ui::Text::HAlign align = ui::Text::HAlign::Center) {
  ui::Node& node = parent.AddChild(name);
  auto& text = node.AddComponent<ui::Text>("", size);
  text.SetColor(color);
  text.SetAlignment(align, ui::Text::VAlign::Middle);
  text.SetWrap(false);
  text.SetAutoSize(true, size * 0.4f);
  return text;
}

ui::Image& Box(ui::Node& node, tween::Color color, float radius = 36) {
  auto& image = node.AddComponent<ui::Image>(color);
  image.SetCornerRadii({radius, radius, radius, radius});
  return image;
}

// A full-screen modal: a dimmed backdrop button and a centred white box of the given size.
struct Modal {
  // Plain pointers into the node tree: the struct is a way to return three results at once and
  // keeps nothing alive.
  ui::Node* Root;
  ui::Button* Backdrop;
  ui::Node* Box;
};
// The modal comes back active with its box in the middle. The builders hide the root themselves
// once they have filled it, and decide whether the backdrop button may close the panel.
Modal MakeModal(ui::Node& overlay, const std::string& name, ui::Vec2 boxSize) {
  ui::Node& root = overlay.AddChild(name);
  root.Stretch();
  root.AddComponent<ui::Image>(kDim);
  auto& backdrop = root.AddComponent<ui::Button>();
  ui::Node& box = root.AddChild("Box");
  box.Place({0, 0}, boxSize);
  Views::Box(box, kWhite, 48);
  return {&root, &backdrop, &box};
}

// Without a sound manager the call does nothing, so the panels also work where no sound has been
// set up.
void PlaySE(Scripts::Common::SEType type) {
  if (auto* sound = Scripts::Common::SoundManager::Instance()) sound->PlaySE(type);
}

}  // namespace

// ---- MatchPlayerPanel

void MatchPlayerPanel::Start() {
  // The alpha has to be zero before the tween is made, because the fade runs from the present
  // alpha up to 1.
  CanvasGroup->SetAlpha(0);
  tween::DOFade(*CanvasGroup, 1, FadeInDuration).SetLink(*this);
  EditErrorText->GetNode().SetActive(false);
  PlaceHolderText->SetText(Localization::Get("homeAlphanumericOnly"));
}

// The message and the Done button move together: with a message the error shows and Done is
// disabled, with nullopt the error hides and Done works again. An empty string still counts as a
// message, so pass nullopt to clear the error.
void MatchPlayerPanel::SetEditErrorMessage(const std::optional<std::string>& message) {
  EditErrorText->GetNode().SetActive(message.has_value());
  if (message) EditErrorText->SetText(*message);
  DoneEditingButton->SetInteractable(!message.has_value());
}

// The input field is not switched here. It lies in the same rectangle as the displayed name, so
// hiding that panel uncovers it and showing the panel covers it again. Leaving the editing mode
// also hides the error, while entering it leaves the error to SetEditErrorMessage.
void MatchPlayerPanel::ShowEditing(bool editing) {
  DisplayedNamePanel->SetActive(!editing);
  DoneEditingButton->GetNode().SetActive(editing);
  if (!editing) EditErrorText->GetNode().SetActive(false);
}

void MatchPlayerPanel::SetAvatarImage(const std::string& avatarImageName) { AvatarImage->SetAvatarImage(avatarImageName); }

// ---- AvatarSelector

void AvatarSelector::Initialize() {
  // A second call starts over: the avatars of the earlier call are destroyed before new ones are
  // made. A reference may already be empty when its node went away by other means, hence the
  // check.
  for (const auto& image : AvatarImages) {
    if (auto* a = image.Get()) a->GetNode().Destroy();
  }
  AvatarImages.clear();
  ui::Stage& stage = GetStage();
  // The index serves as the image name, so the choices are the avatars "0" to "3" on nodes
  // "Avatar-0" to "Avatar-3". An avatar added here must also fit the row's width, which is set in
  // BuildAvatarSelector.
  for (int i = 0; i < 4; ++i) {
    const std::string name = std::to_string(i);
    ui::Node& node = stage.Instantiate(*AvatarImageObject, *HorizontalLayoutGroup);
    node.SetName("Avatar-" + name);
    node.SetActive(true);
    auto* avatar = node.GetComponent<Scripts::Common::AvatarImage>();
    avatar->SetAvatarImage(name);
    // Each choice starts without a visible outline; the outline colour was already set on the
    // template. ImageName is kept on the component so that a tapped choice can be read back as an
    // image name.
    avatar->SetOutlineAlpha(0);
    avatar->ImageName = name;
    AvatarImages.emplace_back(avatar);
  }
}

// Measures the target once, at the time of the call. When the target or the selector moves or
// changes size later, the bands stay where they were until this is called again.
void AvatarSelector::SetUnmaskTarget(ui::Node& target) {
  // The four bands cover the selector's rectangle except the target's: below, above, left and
  // right of it, in the selector's own coordinates.
  const ui::Rect world = target.GetWorldBounds();
  // The corners are converted one by one, so a scale between the target and the selector is taken
  // into account by the conversion and not by the arithmetic below.
  const ui::Vec2 lo = GetNode().WorldToLocal({world.x, world.y});
  const ui::Vec2 hi = GetNode().WorldToLocal({world.x + world.w, world.y + world.h});
  const ui::Rect all = GetNode().GetRect();
  const float left = all.x, bottom = all.y, right = all.x + all.w, top = all.y + all.h;
  // Turns two corners into a centre and a size. In a selector running from -540 to 540 and -960 to
  // 960, with a target from (-400, 300) to (-140, 560), the band below is centred at (0, -330) and
  // measures 1080 by 1260. A target that reaches past an edge would give a negative size, which is
  // cut to zero.
  auto place = [](ui::Node& band, float x0, float y0, float x1, float y1) {
    band.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    band.SetPivot({0.5f, 0.5f});
    band.Place({(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}, {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)});
  };
  // The bands below and above take the full width, and the side bands take just the target's
  // height, so no two of them overlap. Overlapping bands would show as darker patches: two layers
  // of alpha 0.6 cover 0.84 of what lies behind.
  place(*DimBands[0], left, bottom, right, lo.y);
  place(*DimBands[1], left, hi.y, right, top);
  place(*DimBands[2], left, lo.y, lo.x, hi.y);
  place(*DimBands[3], hi.x, lo.y, right, hi.y);
}

// ---- MatchWaitingPanel

void MatchWaitingPanel::Start() {
  // Shown by the first operation; starts hidden with its retry button.
  if (!_textSequence.IsValid()) {
    // The panel is built inactive, so Start may run after Animate has already shown it. A valid
    // sequence is the sign of that; without the check this would hide the panel again just as it
    // appears.
    RetryButton->GetNode().SetActive(false);
    GetNode().SetActive(false);
  }
}

// The sequence loops without end and its callbacks hold a plain pointer to the status text, so it
// must stop together with the panel.
void MatchWaitingPanel::OnDestroy() {
  if (_textSequence.IsValid()) _textSequence.Kill();
}

// Builds the waiting text with one, two and three dots in turn, each shown for a third of the
// repeat duration: at 1.5 seconds that is 0.5 seconds per step. The last interval is needed as
// well, since without it the three dots would be replaced at once when the loop starts over. The
// callbacks keep their own copy of the text.
tween::Sequence MatchWaitingPanel::makeTextSequence(const std::string& statusText) {
  tween::Sequence sequence;
  ui::Text* text = StatusText.Get();
  const double step = _repeatAnimationDuration / 3;
  sequence.AppendCallback([text, statusText] { text->SetText(statusText + " ."); });
  sequence.AppendInterval(step);
  sequence.AppendCallback([text, statusText] { text->SetText(statusText + " .."); });
  sequence.AppendInterval(step);
  sequence.AppendCallback([text, statusText] { text->SetText(statusText + " ..."); });
  sequence.AppendInterval(step);
  sequence.SetLoops(-1);
  sequence.SetLink(*StatusText);
  return sequence;
}

// Sets both buttons on each call, so no state from the previous operation is left over.
void MatchWaitingPanel::ShowButtons(bool retry, bool cancel) {
  RetryButton->GetNode().SetActive(retry);
  CancelButton->GetNode().SetActive(cancel);
  // A lone Cancel sits in the middle; with Retry the two share the row.
  ui::Node& node = CancelButton->GetNode();
  // With Retry shown, Cancel goes to -200, the mirror of Retry's fixed place at 200. Both are 380
  // wide, so they cover -390 to -10 and 10 to 390 with a gap of 20 between them. The height is
  // kept as it was built.
  node.SetAnchoredPosition({retry ? -200.0f : 0.0f, node.GetAnchoredPosition().y});
}

// Shared by the three running states. The old sequence is killed first, otherwise two endless
// loops would write to the same status text in turn. The new text itself is set by the first
// callback of the sequence, not here.
void MatchWaitingPanel::Animate(const std::string& text, bool retry, bool cancel) {
  if (_textSequence.IsValid()) _textSequence.Kill();
  ShowButtons(retry, cancel);
  GetNode().SetActive(true);
  _textSequence = makeTextSequence(text);
  _textSequence.Play();
}

void MatchWaitingPanel::StartMatching() { Animate(Localization::Get("homeSearchingNewMatch"), false, true); }
// Once a match is found, or a cancel is on its way, neither button is offered, so the player
// cannot start a second request from this panel while the first is being answered.
void MatchWaitingPanel::JoinMatch() { Animate(Localization::Get("homeMatchFound"), false, false); }
void MatchWaitingPanel::StartCancelingMatch() { Animate(CancelingText, false, false); }

// The loop has to stop before the text is set, or its next step would write the old waiting text
// over the message. Pausing keeps the sequence valid, which Start takes as the sign that the panel
// is in use; the next Animate kills it.
void MatchWaitingPanel::ShowRetry() {
  if (_textSequence.IsValid()) _textSequence.Pause();
  ShowButtons(true, true);
  GetNode().SetActive(true);
  StatusText->SetText(Localization::Get("homeCouldNotJoinMatch"));
}

// ---- CharacterCard and CharacterPanel

namespace {

// The smallest size a spell name on a character card may shrink to (list units, before the
// card's own scale).
constexpr float kCardSpellNameMinFont = 16;
// The name's box inside a card's spell row (left and right insets): the name is written after a
// margin of one em, which shrinks with the name, so the box starts far enough right that even the
// smallest name clears the spell's picture, and ends just before the cost.
constexpr float kCardSpellNameLeft = 78;
// In list units, like the left inset. A card's list is (330 - 48) / 0.7, about 403 units wide, so
// these insets leave the name about 237, less whatever side padding the list's column has.
constexpr float kCardSpellNameRight = 88;

// The list's standard grid puts two cells a row, wider than a narrow card: on the card every
// spell takes a row of its own, exactly as wide as its level's header, and its name shrinks to
// fit on one line. The rows only show the spells here, so a tap on one reaches the card (and
// picks the character) instead of stopping at the row.
void FitSpellListToCard(Match::Spells::Inventory::Views::SpellListPanel& list) {
  namespace Look = Match::Spells::Inventory::Views::Look;
  // Reads the groups and cells that exist now, so it has to run after the list's Initialize. The
  // width is the list's own, less the side padding of its column; without a content node or a
  // column layout the full width is used.
  float width = list.GetNode().GetSize().x;
  if (ui::Node* content = list.ScrollView.Get()) {
    if (auto* column = content->GetComponent<ui::VerticalLayoutGroup>()) {
      width -= column->padding.left + column->padding.right;
    }
  }
  for (const auto& ref : list.GroupPanelObjects) {
    auto* group = ref.Get();
    if (!group) continue;
    if (ui::Node* cells = group->CellsNode.Get()) {
      if (auto* grid = cells->GetComponent<ui::GridLayoutGroup>()) {
        // One column whose cell is as wide as the column, with no side padding of its own, so a
        // cell lines up with the header above it.
        grid->columns = 1;
        grid->cellSize.x = width;
        grid->padding.left = grid->padding.right = 0;
      }
    }
    // The group's height must follow the change to one column: five spells now need five rows
    // where two per row needed three. Without a new minimum height the rows would run into the
    // next group.
    const auto count = static_cast<float>(group->CellObjects.size());
    if (ui::LayoutElement* layout = group->LayoutElement.Get()) {
      layout->SetMinHeight(count * Look::RowHeight + Look::HeaderHeight);
    }
    for (const auto& cellRef : group->CellObjects) {
      auto* cell = cellRef.Get();
      if (!cell) continue;
      // The width is also set on the cell directly and its height is kept, so the size is right
      // here without relying on a later layout pass.
      cell->GetNode().SetSize({width, cell->GetNode().GetSize().y});
      if (ui::Image* background = cell->BackgroundImage.Get()) background->SetRaycastTarget(false);
      if (ui::Text* name = cell->SpellNameText.Get()) {
        name->SetWrap(false);
        name->SetAutoSize(true, kCardSpellNameMinFont);
        if (ui::Node* box = name->GetNode().GetParent()) box->Stretch(kCardSpellNameLeft, 6, kCardSpellNameRight, 6);
      }
    }
  }
}

}  // namespace

// The stored listener guards against adding the sound twice if Start runs again, which would play
// it twice per tap.
void CharacterCard::Start() {
  if (!_soundListener) {
    _soundListener = Button->OnClick().Add([] { PlaySE(Scripts::Common::SEType::SelectCharacter); });
  }
}

// SpellListPanel, FrontImage and BackImage must be assigned before this is called, as they are
// used without a check. The fit comes after the list is filled because it works on the finished
// cells, so code that fills the list again has to fit it again too.
void CharacterCard::Initialize(const std::string& characterId, const std::string& characterName,
                               const Match::Spells::LevelViewEntityMap& levelViewEntityMap, tween::Color color) {
  for (const auto& text : NameTexts) {
    if (auto* t = text.Get()) t->SetText(characterName);
  }
  SpellListPanel->Initialize(levelViewEntityMap);
  SpellListPanel->DisplayMode();
  FitSpellListToCard(*SpellListPanel);
  FrontImage->SetColor(color);
  BackImage->SetColor(color);
  CharactorId = characterId;
}

// Stores the character and its spells on the panel besides passing them to the card, so whoever
// handles the detail button can hand the same data to the detail panel. CharacterCard must be
// assigned first.
void CharacterPanel::Initialize(const Entities::CharacterEntity& entity,
                                const Match::Spells::LevelViewEntityMap& spellLevelViewEntityMap, tween::Color color) {
  _characterEntity = entity;
  _spellLevelViewEntityMap = spellLevelViewEntityMap;
  CharacterCard->Initialize(entity.Id, entity.name, spellLevelViewEntityMap, color);
}

// ---- CharacterSelectorPanel

namespace {

// The size of the card alone. The panel around it is 160 higher, which makes room for the detail
// button below the card.
constexpr ui::Vec2 kCardSize{330, 980};

// A character card's look: a coloured card (back layer and front face), the name at the top and
// the bottom, and the spell list between them (when withSpells).
struct CardLook {
  ui::Node* Node;
  ui::Image* Back;
  ui::Image* Front;
  // The top name comes first, then the bottom one; SelectCharacter reads the front entry of the
  // card's texts, which are filled in this order.
  std::vector<ui::Text*> Names;
  ui::CanvasGroup* Group;
};
// Used for the cards in the list and for the copy that flies out on selection, so the two look
// alike. The offset of 60 is meant for the list: in a panel 1140 high the card covers -430 to 550,
// leaving 20 above it and 140 below for the button.
CardLook BuildCardLook(ui::Node& parent, const std::string& name, ui::Vec2 size) {
  ui::Node& card = parent.AddChild(name);
  card.Place({0, 60}, size);
  auto& group = card.AddComponent<ui::CanvasGroup>();
  auto& back = Box(card, OrvaneColor::CardBaseBlue, 40);
  ui::Node& front = card.AddChild("FrontImage");
  front.Stretch(12, 12, 12, 12);
  auto& frontImage = Box(front, OrvaneColor::CardBaseBlue, 32);
  // The face and its shine let taps through, so they reach the card node, which carries the
  // background image and, in the list, the button.
  frontImage.SetRaycastTarget(false);
  ui::Node& shine = front.AddChild("Shine");
  shine.Stretch(10, 10, 10, 10);
  auto& shineImage = Box(shine, tween::Color{1, 1, 1, 0.14f}, 26);
  shineImage.SetRaycastTarget(false);
  auto& top = AddText(card, "NameText", 56, kWhite);
  // A strip 80 high that starts 20 below the card's top edge. The bottom name gets a strip 60 high
  // that starts 20 above the lower edge.
  Span(top.GetNode(), {0, 1}, {1, 1}, 20, -100, 20, 20);
  top.SetBold(true);
  auto& bottom = AddText(card, "NameTextBottom", 34, tween::Color{1, 1, 1, 0.7f});
  Span(bottom.GetNode(), {0, 0}, {1, 0}, 20, 20, 20, -80);
  return {&card, &back, &frontImage, {&top, &bottom}, &group};
}

}  // namespace

// The selector and the detail panel are made hidden at alpha 0 (OnlineMatchPanel::Create), so
// their first start comes with their first showing and must leave them as they are.
void CharacterSelectorPanel::Start() {
  // Characters handed to Initialize before the first start are kept; the master data fills an
  // empty selector and does not replace them.
  if (CharacterPanels.empty()) InitializeFromMasterData();
}

// Without master data the panels stay as they are and the error is logged, so the call can be
// repeated once the data has been loaded.
void CharacterSelectorPanel::InitializeFromMasterData() {
  if (auto master = Scripts::Common::GlobalVariables::MasterDataEntity()) {
    Initialize(master->Characters);
  } else {
    spdlog::error("CharacterSelectorPanel: no master data to show");
  }
}

// Replaces the whole row. The old panels are destroyed, so references to them, and listeners added
// to their buttons, have to be set up again by the caller after each call.
void CharacterSelectorPanel::Initialize(const std::vector<Entities::CharacterEntity>& characters) {
  for (const auto& panel : CharacterPanels) {
    if (auto* p = panel.Get()) p->GetNode().Destroy();
  }
  CharacterPanels.clear();
  ui::Node& content = *PanelsContent;
  // Every character gets a panel; the colours repeat when there are more characters than colours.
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const auto& character = characters[i];
    ui::Node& node = content.AddChild("Character-" + character.Id);
    node.SetSize({kCardSize.x, kCardSize.y + 160});
    auto& element = node.AddComponent<ui::LayoutElement>();
    element.preferredWidth = kCardSize.x;
    // The layout element repeats the size set above so that the row layout and the content's width
    // fitter count the panel at its full 330 by 1140.
    element.preferredHeight = kCardSize.y + 160;
    auto& panel = node.AddComponent<CharacterPanel>();
    CardLook look = BuildCardLook(node, "CharacterCard", kCardSize);
    auto& card = look.Node->AddComponent<CharacterCard>();
    card.FrontImage = *look.Front;
    card.BackImage = *look.Back;
    card.CanvasGroup = *look.Group;
    for (auto* text : look.Names) card.NameTexts.emplace_back(text);
    card.Button = look.Node->AddComponent<ui::Button>();
    // The spell list drawn smaller, so its cells fit the narrow card.
    constexpr float kSpellScale = 0.7f;
    ui::Node& spells = look.Node->AddChild("Spells");
    spells.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // The area is divided by the scale so that it has the intended size once shrunk: about 403 by
    // 1100 list units become 282 by 770 on the card.
    spells.Place({0, -15}, {(kCardSize.x - 48) / kSpellScale, (kCardSize.y - 210) / kSpellScale});
    spells.SetLocalScale({kSpellScale, kSpellScale, 1});
    card.SpellListPanel = Match::Spells::Inventory::Views::SpellListPanel::Create(spells, "SpellListPanel");
    auto& detail = ButtonPanel::Create(node, "DetailButtonPanel", {280, 110}, ButtonPanel::ColorTypes::White,
                                       Localization::Get("homeCharacterDetail"), ButtonPanel::RoundTypes::Both, 40);
    // Centred at -570 + 60 = -510, the button covers -565 to -455. That puts it below the card,
    // which ends at -430, and inside the panel, which ends at -570.
    detail.GetNode().Place({0, -(kCardSize.y + 160) * 0.5f + 60}, {280, 110});
    panel.CharacterCard = card;
    panel.DetailButtonPanel = detail;
    // The remainder picks the colour, so Colors must hold at least one entry; with four of them
    // the fifth character gets the first colour again.
    const tween::Color color = Colors[i % Colors.size()];
    // Comes last because it passes the data on to the card, whose images, texts and spell list
    // must all be in place by then.
    panel.Initialize(character, Match::Spells::ViewEntityFactory::Instance().GetLevelViewEntityMap(character.Id), color);
    CharacterPanels.emplace_back(panel);
  }
}

// The node is switched on by the first step of the sequence and not while the sequence is being
// built, so it can be placed behind other steps without the selector appearing too soon.
// CharacterDetailPanel differs in this.
tween::Sequence CharacterSelectorPanel::ShowAnimation() {
  tween::Sequence sequence;
  ui::Node* node = &GetNode();
  sequence.AppendCallback([node] { node->SetActive(true); });
  sequence.Append(tween::DOFade(*CanvasGroup, 1, FadeDuration));
  sequence.SetLink(*this);
  return sequence;
}

// The node is switched off after the fade; done earlier, the fade would run on a hidden panel and
// not be seen.
tween::Sequence CharacterSelectorPanel::HideAnimation() {
  tween::Sequence sequence;
  ui::Node* node = &GetNode();
  sequence.Append(tween::DOFade(*CanvasGroup, 0, FadeDuration));
  sequence.AppendCallback([node] { node->SetActive(false); });
  sequence.SetLink(*this);
  return sequence;
}

// Makes the copy at once and returns the sequence that moves it: the copy takes the card's place,
// grows to three times its size while moving to the middle, and then fades out with the selector.
// The copy is a child of the selector and not of the card's panel, because the list's viewport
// would clip it as it grows.
tween::Sequence CharacterSelectorPanel::SelectCharacter(CharacterPanel& characterPanel) {
  CharacterCard& chosen = *characterPanel.CharacterCard;
  ui::Node& chosenNode = chosen.GetNode();
  // The copy: the chosen card's look (colour and name) at the same place, size and rotation.
  CardLook copy = BuildCardLook(GetNode(), "SelectedCharacterCopy", chosenNode.GetSize());
  copy.Front->SetColor(chosen.FrontImage->GetColor());
  copy.Back->SetColor(chosen.BackImage->GetColor());
  for (auto* text : copy.Names) text->SetText(chosen.NameTexts.empty() ? "" : chosen.NameTexts.front()->GetText());
  // Overrides the offset that BuildCardLook gave the copy. World positions are used because the
  // card and the copy have different parents.
  copy.Node->SetPosition(chosenNode.GetPosition());
  copy.Node->SetLocalEulerAngles(chosenNode.GetLocalEulerAngles());
  copy.Node->SetLocalScale(chosenNode.GetLocalScale());
  ui::Node* copyNode = copy.Node;
  ui::CanvasGroup* copyGroup = copy.Group;
  ui::CanvasGroup* chosenGroup = chosen.CanvasGroup.Get();
  ui::Node* self = &GetNode();
  const ui::Vec3 centre = GetNode().GetPosition();
  // The growth is relative to the card's present scale, so a card shown at 0.9 ends at 2.7.
  const ui::Vec3 scale = chosenNode.GetLocalScale();

  tween::Sequence sequence;
  // The card is made transparent and not switched off, so the row's layout keeps its place and the
  // other cards do not shift.
  sequence.AppendCallback([chosenGroup] { chosenGroup->SetAlpha(0); });
  sequence.Append(tween::DOScale(*copyNode, ui::Vec3{scale.x * 3, scale.y * 3, scale.z * 3}, CharactorFadeOutDuration));
  // Joined to the scaling, so growing, moving and fading to 0.7 run side by side over the same
  // duration; the selector's own fade begins after them.
  sequence.Join(tween::DOMove(*copyNode, centre, CharactorFadeOutDuration));
  sequence.Join(tween::DOFade(*copyGroup, 0.7f, CharactorFadeOutDuration));
  sequence.Append(tween::DOFade(*CanvasGroup, 0, FadeDuration));
  // The card's alpha is restored after the selector has been switched off, so the card does not
  // flash up at the end and is visible again the next time the selector is shown.
  sequence.AppendCallback([copyNode, self, chosenGroup] {
    copyNode->Destroy();
    self->SetActive(false);
    chosenGroup->SetAlpha(1);
  });
  sequence.SetLink(*this);
  return sequence;
}

// ---- CharacterDetailPanel

void CharacterDetailPanel::Start() {}

// Fills the panel for one character and adds the tap handlers to the cells. Initialize has to come
// before the loop, as the handlers belong to the cells it lays out. The effect box stays hidden
// until a spell is tapped.
void CharacterDetailPanel::SetData(const Entities::CharacterEntity& entity,
                                   const Match::Spells::LevelViewEntityMap& levelViewEntityMap) {
  CharacterNameText->SetText(entity.name);
  DesctiptionText->SetText(entity.description);
  SpellListPanel->Initialize(levelViewEntityMap);
  SpellListPanel->DisplayMode();
  EffectPanel->SetActive(false);
  // A cell's button may still fire when the panel or the cell is gone. The handler therefore
  // checks this token for the panel and the reference for the cell before it touches either of
  // them.
  const tween::Liveness alive = TweenLiveness();
  for (auto* cell : SpellListPanel->AllCells()) {
    ui::Ref<Match::Spells::Inventory::Views::SpellInventoryCell> ref(cell);
    cell->BackgroundButton->OnClick().Add([this, alive, ref] {
      auto* c = ref.Get();
      if (alive.expired() || !c) return;
      // Clears the tint on all cells first, so that the tapped one is the single cell left in the
      // selected colour.
      UnselectAllSpell();
      EffectPanel->SetActive(true);
      if (const auto& entity = c->GetViewEntity()) EffectText->SetText(entity->Effect);
      c->BackgroundImage->SetColor(SelectedColor);
    });
  }
}

void CharacterDetailPanel::UnselectAllSpell() {
  for (auto* cell : SpellListPanel->AllCells()) cell->BackgroundImage->SetColor(kWhite);
}

// Switches the node on right away, while the sequence is still being built. Nothing shows up too
// soon, because the alpha is 0 after the build and after HideAnimation.
tween::Sequence CharacterDetailPanel::ShowAnimation() {
  GetNode().SetActive(true);
  tween::Sequence sequence;
  sequence.Append(tween::DOFade(*CanvasGroup, 1, FadeDuration));
  sequence.SetLink(*this);
  return sequence;
}

tween::Sequence CharacterDetailPanel::HideAnimation() {
  tween::Sequence sequence;
  ui::Node* node = &GetNode();
  ui::Node* effect = EffectPanel.Get();
  sequence.Append(tween::DOFade(*CanvasGroup, 0, FadeDuration));
  // The effect box is closed along with the panel, so the next showing does not open with the text
  // of a spell tapped earlier.
  sequence.AppendCallback([node, effect] {
    node->SetActive(false);
    effect->SetActive(false);
  });
  sequence.SetLink(*this);
  return sequence;
}

// ---- RankingPanel

void RankingPanel::AddRanking(const std::vector<User::RankingUserEntity>& entities) {
  // Replaces the table rather than adding to it; an empty list leaves it empty.
  for (const auto& cell : CellObjects) {
    if (auto* c = cell.Get()) c->GetNode().Destroy();
  }
  CellObjects.clear();
  ui::Stage& stage = GetStage();
  int place = 0;
  for (const auto& entity : entities) {
    // The place is the position in the list, so the entries must arrive in ranking order. Equal
    // ratings do not share a place: two players with 1500 in second and third position are shown
    // as 2 and 3.
    ++place;
    ui::Node& row = stage.Instantiate(*CellTemplate, *ScrollPanel);
    row.SetName("Rank-" + std::to_string(place));
    row.SetActive(true);
    // The texts and the avatar are reached through the row's own cell component, so this relies on
    // the copied references pointing into the new row and not back into the template.
    auto* cell = row.GetComponent<RankingCell>();
    cell->UserNameText->SetText(entity.Name);
    cell->RatingText->SetText(std::to_string(entity.Rating));
    cell->AvatarImage->SetAvatarImage(entity.AvatarImageName);
    cell->RankingText->SetText(std::to_string(place));
    CellObjects.emplace_back(cell);
  }
}

// ---- OnlineMatchPanel

void OnlineMatchPanel::Start() { AvatarSelector->SetUnmaskTarget(MatchPlayerPanel->AvatarImage->GetNode()); }

namespace {

// Builds the nodes and fills the panel's references. No listeners are added here: the avatar,
// edit, done, start and ranking buttons are left for the owner of the panel to connect.
MatchPlayerPanel& BuildPlayerPanel(ui::Node& page) {
  ui::Node& node = page.AddChild("MatchPlayerPanel");
  node.Place({0, -120}, {920, 820});
  auto& panel = node.AddComponent<MatchPlayerPanel>();
  panel.CanvasGroup = node.AddComponent<ui::CanvasGroup>();
  Box(node, tween::Color{1, 1, 1, 0.95f}, 56);

  // The avatar, a button that opens the selector.
  auto& avatar = AvatarImage::Create(node, "AvatarImage", {260, 260});
  avatar.GetNode().Place({-270, 220}, {260, 260});
  avatar.GetNode().AddComponent<ui::Button>();
  avatar.SetOutlineColor(OrvaneColor::PlayerBlue);
  panel.AvatarImage = avatar;

  // The name: shown, or edited in the field beneath it.
  ui::Node& field = node.AddChild("NameInput");
  field.Place({150, 260}, {520, 110});
  Box(field, tween::Color{0.93f, 0.94f, 0.96f, 1}, 24);
  auto& input = field.AddComponent<ui::InputField>();
  input.SetCharacterLimit(40);
  auto& inputText = AddText(field, "Text", 48, OrvaneColor::SpellBlack, ui::Text::HAlign::Left);
  inputText.GetNode().Stretch(24, 0, 24, 0);
  input.SetTextComponent(&inputText);
  auto& placeholder = AddText(field, "Placeholder", 34, tween::Color{0.4f, 0.42f, 0.45f, 1}, ui::Text::HAlign::Left);
  placeholder.GetNode().Stretch(24, 0, 24, 0);
  input.SetPlaceholder(&placeholder);
  panel.InputField = input;
  panel.PlaceHolderText = placeholder;

  ui::Node& displayed = node.AddChild("DisplayedNamePanel");
  // The same place and size as the input field above, and opaque, so it hides the field until
  // ShowEditing switches it off. Move the two together.
  displayed.Place({150, 260}, {520, 110});
  Box(displayed, kWhite, 24);
  auto& displayedText = AddText(displayed, "DisplayedNameText", 56, OrvaneColor::SpellBlack, ui::Text::HAlign::Left);
  // The right inset keeps a long name clear of the edit button, which covers the strip from 10 to
  // 150 inside the right edge; 160 leaves a gap of 10.
  displayedText.GetNode().Stretch(20, 0, 160, 0);
  displayedText.SetBold(true);
  ui::Node& edit = displayed.AddChild("EditNameButton");
  edit.SetAnchors({1, 0.5f}, {1, 0.5f});
  edit.Place({-80, 0}, {140, 84});
  Box(edit, OrvaneColor::ButtonBlue, 42);
  auto& editLabel = AddText(edit, "Label", 36, kWhite);
  editLabel.GetNode().Stretch(8, 0, 8, 0);
  editLabel.SetText(Localization::Get("homeEditName"));
  panel.EditNameButton = edit.AddComponent<ui::Button>();
  panel.DisplayedNamePanel = displayed;
  panel.DisplayedNameText = displayedText;

  auto& done = ButtonPanel::Create(node, "DoneEditingButton", {200, 100}, ButtonPanel::ColorTypes::Green,
                                   Localization::Get("homeDone"), ButtonPanel::RoundTypes::Both, 40);
  done.GetNode().Place({320, 140}, {200, 100});
  panel.DoneEditingButton = *done.Button;
  auto& error = AddText(node, "EditErrorText", 34, OrvaneColor::ScoreBustRed, ui::Text::HAlign::Left);
  error.GetNode().Place({60, 140}, {400, 70});
  panel.EditErrorText = error;
  // The done button and the error belong to editing: they show while the displayed name hides.
  done.GetNode().SetActive(false);

  // The rating.
  auto& ratingLabel = AddText(node, "RatingLabel", 40, OrvaneColor::ButtonGray, ui::Text::HAlign::Left);
  ratingLabel.GetNode().Place({-130, 30}, {300, 80});
  ratingLabel.SetText(Localization::Get("homeRating"));
  auto& rating = AddText(node, "RatingText", 80, OrvaneColor::ButtonPurple, ui::Text::HAlign::Left);
  rating.GetNode().Place({190, 30}, {340, 110});
  rating.SetBold(true);
  panel.RatingText = rating;

  // Start and ranking.
  auto& start = ButtonPanel::Create(node, "StartButtonPanel", {820, 180}, ButtonPanel::ColorTypes::Red,
                                    Localization::Get("homeOnlineStart"), ButtonPanel::RoundTypes::Both, 64);
  start.GetNode().Place({0, -160}, {820, 180});
  panel.StartButtonPanel = start;
  auto& ranking = ButtonPanel::Create(node, "RankingButton", {820, 130}, ButtonPanel::ColorTypes::Purple,
                                      Localization::Get("homeRanking"), ButtonPanel::RoundTypes::Both, 48);
  ranking.GetNode().Place({0, -330}, {820, 130});
  panel.RankingButton = ranking;
  return panel;
}

AvatarSelector& BuildAvatarSelector(ui::Node& overlay) {
  ui::Node& node = overlay.AddChild("AvatarSelector");
  node.Stretch();
  auto& selector = node.AddComponent<AvatarSelector>();
  // The dimming, in four bands around the player's avatar; the taps on it close the selector.
  node.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0});
  // The image on this node is transparent but covers the whole screen, which gives the button an
  // area to be tapped. The visible dimming comes from the bands alone.
  selector.BackgroundButton = node.AddComponent<ui::Button>();
  // The order has to match the indexes in SetUnmaskTarget: below, above, left, right. The bands
  // get their place and size there, and they let taps through to the button behind them.
  const char* bands[] = {"DimBelow", "DimAbove", "DimLeft", "DimRight"};
  for (int i = 0; i < 4; ++i) {
    ui::Node& band = node.AddChild(bands[i]);
    band.AddComponent<ui::Image>(kDim).SetRaycastTarget(false);
    selector.DimBands[static_cast<std::size_t>(i)] = band;
  }
  ui::Node& row = node.AddChild("HorizontalLayoutGroup");
  row.Place({0, -380}, {980, 260});
  Box(row, kWhite, 60);
  auto& layout = row.AddComponent<ui::HorizontalLayoutGroup>();
  // Four avatars of 200, three gaps of 30 and 35 of padding on each side add up to 960, which fits
  // the row of 980. A fifth would not fit at these sizes.
  layout.spacing = 30;
  layout.padding = {35, 35, 20, 20};
  layout.childAlignment = ui::Alignment::MiddleCenter;
  selector.HorizontalLayoutGroup = row;
  ui::Node& templates = node.AddChild("Templates");
  // The template sits under a switched-off parent, so it is not shown itself; Initialize places
  // its copies in the row instead.
  templates.SetActive(false);
  auto& choice = AvatarImage::Create(templates, "AvatarImageObject", {200, 200});
  choice.GetNode().AddComponent<ui::Button>();
  auto& element = choice.GetNode().AddComponent<ui::LayoutElement>();
  element.preferredWidth = 200;
  element.preferredHeight = 200;
  choice.SetOutlineColor(OrvaneColor::PlayerBlue);
  selector.AvatarImageObject = choice.GetNode();
  node.SetActive(false);
  return selector;
}

// Starts hidden with Cancel at its two-button place; ShowButtons moves it to the middle when it
// stands alone.
MatchWaitingPanel& BuildWaitingPanel(ui::Node& overlay) {
  // Over the player's panel exactly, so no half-covered button shows around it.
  Modal modal = MakeModal(overlay, "MatchWaitingPanel", {920, 820});
  modal.Box->Place({0, -120}, {920, 820});
  auto& panel = modal.Root->AddComponent<MatchWaitingPanel>();
  panel.CanvasGroup = modal.Root->AddComponent<ui::CanvasGroup>();
  auto& status = AddText(*modal.Box, "StatusText", 52, OrvaneColor::SpellBlack);
  status.GetNode().Place({0, 110}, {820, 200});
  // AddText gives a single line, but the status messages are localized and may be long, so
  // wrapping is turned on here.
  status.SetWrap(true);
  status.SetBold(true);
  panel.StatusText = status;
  auto& cancel = ButtonPanel::Create(*modal.Box, "CancelButton", {380, 150}, ButtonPanel::ColorTypes::Gray, "Cancel",
                                     ButtonPanel::RoundTypes::Both, 52);
  cancel.GetNode().Place({-200, -150}, {380, 150});
  auto& retry = ButtonPanel::Create(*modal.Box, "RetryButton", {380, 150}, ButtonPanel::ColorTypes::Red, "Retry",
                                    ButtonPanel::RoundTypes::Both, 52);
  retry.GetNode().Place({200, -150}, {380, 150});
  panel.CancelButton = cancel;
  panel.RetryButton = retry;
  // A tap beside the box must not close the panel while a request is running; the ways out are the
  // Cancel and Retry buttons. The backdrop still covers the lobby behind it.
  modal.Backdrop->SetInteractable(false);
  retry.GetNode().SetActive(false);
  modal.Root->SetActive(false);
  return panel;
}

CharacterSelectorPanel& BuildCharacterSelector(ui::Node& overlay) {
  ui::Node& node = overlay.AddChild("CharacterSelectorPanel");
  node.Stretch();
  node.AddComponent<ui::Image>(tween::Color{0.03f, 0.04f, 0.12f, 0.85f});
  auto& panel = node.AddComponent<CharacterSelectorPanel>();
  panel.BackgroundButton = node.AddComponent<ui::Button>();
  panel.CanvasGroup = node.AddComponent<ui::CanvasGroup>();
  auto& title = AddText(node, "TitleText", 72, kWhite);
  title.GetNode().Place({0, 760}, {1000, 140});
  title.SetBold(true);
  title.SetText(Localization::Get("homeSelectCharacter"));
  // The row of panels: scrolls sideways when the characters do not all fit.
  ui::Node& list = node.AddChild("List");
  // The height of 1180 leaves room for the panels' 1140. Three panels need 3 * 330 + 2 * 20 + 40 =
  // 1070 and fit the width of 1080; a fourth brings this to 1420 and makes the row scroll.
  list.Place({0, -40}, {1080, 1180});
  auto& scroll = list.AddComponent<ui::ScrollRect>();
  scroll.SetHorizontal(true);
  scroll.SetVertical(false);
  scroll.SetMovement(ui::ScrollRect::Movement::Clamped);
  ui::Node& viewport = list.AddChild("Viewport");
  viewport.Stretch();
  viewport.AddComponent<ui::RectMask>();
  viewport.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0});
  ui::Node& content = viewport.AddChild("Content");
  content.SetPivot({0.5f, 0.5f});
  // Anchored to the middle and stretched over the viewport's height: the width comes from the
  // fitter below, the height from the anchors, which is why the fitter leaves the height alone.
  content.SetAnchors({0.5f, 0}, {0.5f, 1});
  content.SetSizeDelta({0, 0});
  auto& row = content.AddComponent<ui::HorizontalLayoutGroup>();
  row.spacing = 20;
  row.padding = {20, 20, 0, 0};
  row.childAlignment = ui::Alignment::MiddleCenter;
  auto& fit = content.AddComponent<ui::ContentSizeFitter>();
  fit.fitWidth = true;
  fit.fitHeight = false;
  scroll.SetViewport(&viewport);
  scroll.SetContent(&content);
  panel.PanelsContent = content;
  // Alpha 0 is the state ShowAnimation fades in from; with alpha 1 the selector would appear at
  // once on its first showing.
  panel.CanvasGroup->SetAlpha(0);
  panel.CanvasGroup->SetIgnoreTapsWhenTransparent(true);
  node.SetActive(false);
  return panel;
}

CharacterDetailPanel& BuildCharacterDetail(ui::Node& overlay) {
  Modal modal = MakeModal(overlay, "CharacterDetailPanel", {960, 1500});
  auto& panel = modal.Root->AddComponent<CharacterDetailPanel>();
  panel.BackgroundButton = *modal.Backdrop;
  panel.CanvasGroup = modal.Root->AddComponent<ui::CanvasGroup>();
  auto& name = AddText(*modal.Box, "CharacterNameText", 68, OrvaneColor::SpellBlack);
  name.GetNode().Place({0, 660}, {880, 110});
  name.SetBold(true);
  panel.CharacterNameText = name;
  auto& description = AddText(*modal.Box, "DesctiptionText", 38, OrvaneColor::ButtonGray, ui::Text::HAlign::Left);
  description.GetNode().Place({0, 520}, {880, 170});
  description.SetWrap(true);
  panel.DesctiptionText = description;
  ui::Node& spells = modal.Box->AddChild("Spells");
  spells.Place({0, -120}, {900, 1080});
  panel.SpellListPanel = Match::Spells::Inventory::Views::SpellListPanel::Create(spells, "SpellListPanel");
  ui::Node& effect = modal.Box->AddChild("EffectPanel");
  // Reaches from -710 to -450, over the lower part of the spell list, which ends at -660. It is
  // therefore hidden until a spell is tapped.
  effect.Place({0, -580}, {900, 260});
  Box(effect, OrvaneColor::SpellBlack, 30);
  auto& effectText = AddText(effect, "EffectText", 38, kWhite, ui::Text::HAlign::Left);
  effectText.GetNode().Stretch(30, 20, 30, 20);
  effectText.SetWrap(true);
  panel.EffectPanel = effect;
  panel.EffectText = effectText;
  effect.SetActive(false);
  panel.CanvasGroup->SetAlpha(0);
  panel.CanvasGroup->SetIgnoreTapsWhenTransparent(true);
  modal.Root->SetActive(false);
  return panel;
}

RankingPanel& BuildRankingPanel(ui::Node& overlay) {
  Modal modal = MakeModal(overlay, "RankingPanel", {960, 1500});
  auto& panel = modal.Root->AddComponent<RankingPanel>();
  // A tap on the backdrop does nothing here, so the panel is left through its Close button.
  modal.Backdrop->SetInteractable(false);
  auto& title = AddText(*modal.Box, "TitleText", 68, OrvaneColor::SpellBlack);
  title.GetNode().Place({0, 660}, {880, 110});
  title.SetBold(true);
  title.SetText(Localization::Get("homeRanking"));
  ui::Node& list = modal.Box->AddChild("List");
  list.Place({0, -10}, {900, 1120});
  auto& scroll = list.AddComponent<ui::ScrollRect>();
  scroll.SetHorizontal(false);
  scroll.SetVertical(true);
  scroll.SetMovement(ui::ScrollRect::Movement::Clamped);
  ui::Node& viewport = list.AddChild("Viewport");
  viewport.Stretch();
  viewport.AddComponent<ui::RectMask>();
  viewport.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0});
  ui::Node& content = viewport.AddChild("ScrollPanel");
  // Pivot and anchors are at the top edge, so the content grows downwards as rows are added and
  // the first place stays at the top.
  content.SetPivot({0.5f, 1});
  content.SetAnchors({0, 1}, {1, 1});
  content.SetSizeDelta({0, 0});
  auto& column = content.AddComponent<ui::VerticalLayoutGroup>();
  column.spacing = 16;
  column.childAlignment = ui::Alignment::UpperCenter;
  content.AddComponent<ui::ContentSizeFitter>();
  scroll.SetViewport(&viewport);
  scroll.SetContent(&content);
  panel.ScrollPanel = content;

  ui::Node& templates = modal.Box->AddChild("Templates");
  templates.SetActive(false);
  ui::Node& row = templates.AddChild("RankingCell");
  row.SetSize({880, 150});
  auto& element = row.AddComponent<ui::LayoutElement>();
  element.preferredWidth = 880;
  element.preferredHeight = 150;
  Box(row, tween::Color{0.93f, 0.94f, 0.97f, 1}, 30);
  auto& cell = row.AddComponent<RankingCell>();
  auto& rank = AddText(row, "RankingText", 56, OrvaneColor::ButtonPurple);
  // Positions are measured from the middle of a row running from -440 to 440: the place covers
  // -430 to -310 and the avatar -290 to -170, with the name and the rating to the right of them.
  rank.GetNode().Place({-370, 0}, {120, 120});
  rank.SetBold(true);
  auto& avatar = AvatarImage::Create(row, "AvatarImage", {120, 120});
  avatar.GetNode().Place({-230, 0}, {120, 120});
  auto& userName = AddText(row, "UserNameText", 46, OrvaneColor::SpellBlack, ui::Text::HAlign::Left);
  userName.GetNode().Place({80, 0}, {460, 110});
  auto& ratingText = AddText(row, "RatingText", 46, OrvaneColor::ButtonBrown, ui::Text::HAlign::Right);
  ratingText.GetNode().Place({360, 0}, {140, 110});
  ratingText.SetBold(true);
  // AddRanking writes through these four references without checking them, so each must be set on
  // the template before a row is copied from it.
  cell.RankingText = rank;
  cell.AvatarImage = avatar;
  cell.UserNameText = userName;
  cell.RatingText = ratingText;
  panel.CellTemplate = row;

  auto& close = ButtonPanel::Create(*modal.Box, "CloseButton", {400, 130}, ButtonPanel::ColorTypes::Gray,
                                    Localization::Get("homeClose"), ButtonPanel::RoundTypes::Both, 48);
  close.GetNode().Place({0, -660}, {400, 130});
  panel.CloseButton = close;
  modal.Root->SetActive(false);
  return panel;
}

SettingsPanel& BuildSettingsPanel(ui::Node& overlay) {
  Modal modal = MakeModal(overlay, "SettingsPanel", {800, 760});
  auto& panel = modal.Root->AddComponent<SettingsPanel>();
  // Unlike the ranking, this panel hands out its backdrop button, so its owner can let a tap
  // beside the box close it.
  panel.BackgroundButton = *modal.Backdrop;
  auto& title = AddText(*modal.Box, "TitleText", 64, OrvaneColor::SpellBlack);
  title.GetNode().Place({0, 280}, {700, 110});
  title.SetBold(true);
  title.SetText(Localization::Get("homeSettings"));
  auto& bgm = Scripts::Common::SoundButtonPanel::Create(*modal.Box, "BGMButton",
                                                        Scripts::Common::SoundButtonPanel::SoundTypes::BGM);
  bgm.GetNode().Place({0, 120}, {560, 130});
  auto& se = Scripts::Common::SoundButtonPanel::Create(*modal.Box, "SEButton",
                                                       Scripts::Common::SoundButtonPanel::SoundTypes::SE);
  se.GetNode().Place({0, -40}, {560, 130});
  auto& tutorial = ButtonPanel::Create(*modal.Box, "TutorialButton", {560, 140}, ButtonPanel::ColorTypes::Blue,
                                       Localization::Get("homeReplayTutorial"), ButtonPanel::RoundTypes::Both, 44);
  tutorial.GetNode().Place({0, -230}, {560, 140});
  panel.BGMButton = bgm;
  panel.SEButton = se;
  panel.TutorialButton = tutorial;
  modal.Root->SetActive(false);
  return panel;
}

}  // namespace

// Puts the lobby's lasting controls under page and the panels that cover the screen under overlay;
// those start switched off. The player panel and the avatar selector must both be assigned before
// Start runs, because Start measures the one to place the bands of the other.
OnlineMatchPanel& OnlineMatchPanel::Create(ui::Node& page, ui::Node& overlay, const std::string& name) {
  ui::Node& node = page.AddChild(name);
  node.Stretch();
  auto& panel = node.AddComponent<OnlineMatchPanel>();

  // The logo lands on its place above the player panel.
  ui::Node& after = node.AddChild("LogoPanelAfter");
  // An empty node that marks the logo's final place. It is 720 by 240 against the logo's 900 by
  // 300, so the logo has to shrink to 0.8 in both directions and keeps its proportions.
  after.SetAnchors({0.5f, 1}, {0.5f, 1});
  after.Place({0, -190}, {720, 240});
  panel.LogoPanelAfter = after;
  auto& logo = Scripts::Common::LogoPanel::Create(node, "LogoPanelBefore", {900, 300});
  logo.GetNode().Place({0, 120}, {900, 300});
  panel.LogoPanelBefore = logo;

  panel.MatchPlayerPanel = BuildPlayerPanel(node);

  auto& settings = ButtonPanel::Create(node, "SettingsButton", {440, 120}, ButtonPanel::ColorTypes::LightBrown,
                                       Localization::Get("homeSettings"), ButtonPanel::RoundTypes::Both, 42);
  // Both buttons hang on the bottom edge, from 50 to 170 above it, so they keep that distance on
  // screens of any height. At -240 and 240 with a width of 440 they leave a gap of 40.
  settings.GetNode().SetAnchors({0.5f, 0}, {0.5f, 0});
  settings.GetNode().Place({-240, 110}, {440, 120});
  auto& support = ButtonPanel::Create(node, "SupportButton", {440, 120}, ButtonPanel::ColorTypes::Green,
                                      Localization::Get("homeCommunity"), ButtonPanel::RoundTypes::Both, 42);
  support.GetNode().SetAnchors({0.5f, 0}, {0.5f, 0});
  support.GetNode().Place({240, 110}, {440, 120});
  panel.SettingsButton = settings;
  panel.SupportButton = support;

  panel.CharacterSelectorPanel = BuildCharacterSelector(overlay);
  panel.CharacterDetailPanel = BuildCharacterDetail(overlay);
  panel.RankingPanel = BuildRankingPanel(overlay);
  panel.SettingsPanel = BuildSettingsPanel(overlay);
  panel.AvatarSelector = BuildAvatarSelector(overlay);
  panel.MatchWaitingPanel = BuildWaitingPanel(overlay);
  return panel;
}

}  // namespace Orvane::Scripts::Home::Online::Views
