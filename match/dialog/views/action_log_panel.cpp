// The action log and its rows.
#include "match/dialog/views/action_log_panel.hpp"

#include "match/dialog/views/dialog_look.hpp"
#include "match/master/view_entity_factory.hpp"
#include "platform/ui/stage.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

using Scripts::Common::OrvaneColor;

namespace {
// Builds the action log panel and its rows in code and refills them from the match's log. Each
// Create makes the nodes first and then a component holding references to the parts that later
// calls change. Rows and lines are both copies of hidden templates: AddActionLog discards the old
// rows, copies the row template once per log entry and has the copy fill itself through
// AddUserAction, which does the same with the line template. Because layout settles later than the
// refill, LateUpdate repeats the scroll to the end for a few frames.
constexpr float kRowWidth = 900;
constexpr float kHeaderHeight = 72;
constexpr float kLineHeight = 60;
}  // namespace

// Stacks a header over a column of lines. The size fitters on the row and on the column take the
// height from the content, so the height set here is just a starting value.
UserActionsPanel& UserActionsPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize({kRowWidth, kHeaderHeight});
  auto& column = node.AddComponent<ui::VerticalLayoutGroup>();
  column.controlChildWidth = true;
  column.forceExpandWidth = true;
  column.spacing = 4;
  column.padding.bottom = 12;
  auto& fit = node.AddComponent<ui::ContentSizeFitter>();
  fit.fitHeight = true;

  ui::Node& header = node.AddChild("HeaderPanel");
  header.SetSize({kRowWidth, kHeaderHeight});
  auto& headerImage = header.AddComponent<ui::Image>(OrvaneColor::PlayerBlue);
  headerImage.SetCornerRadii({20, 20, 20, 20});
  headerImage.SetRaycastTarget(false);
  auto& headerSize = header.AddComponent<ui::LayoutElement>();
  headerSize.preferredHeight = kHeaderHeight;
  // 900 - 40 leaves 860 for the text, 20 free on either side of the header when centred.
  ui::Text& headerText = MakeText(header, "HeaderText", {0, 0}, {kRowWidth - 40, kHeaderHeight - 8}, 40,
                                  tween::Color{1, 1, 1, 1}, true, 20);
  headerText.SetAlignment(ui::Text::HAlign::Left, ui::Text::VAlign::Middle);

  ui::Node& lines = node.AddChild("Lines");
  auto& linesColumn = lines.AddComponent<ui::VerticalLayoutGroup>();
  linesColumn.controlChildWidth = true;
  linesColumn.forceExpandWidth = true;
  linesColumn.padding.left = 30;
  linesColumn.padding.right = 20;
  auto& linesFit = lines.AddComponent<ui::ContentSizeFitter>();
  linesFit.fitHeight = true;

  // 900 - 50 matches the column's padding, 30 on the left and 20 on the right.
  ui::Text& line = MakeText(lines, "UserActionText", {0, 0}, {kRowWidth - 50, kLineHeight}, 40,
                            OrvaneColor::SpellBlack, false, 20);
  line.SetAlignment(ui::Text::HAlign::Left, ui::Text::VAlign::Middle);
  auto& lineSize = line.GetNode().AddComponent<ui::LayoutElement>();
  lineSize.preferredHeight = kLineHeight;
  // This line is the template and is never filled itself; AddUserAction copies it and switches the
  // copies on.
  line.GetNode().SetActive(false);

  auto& panel = node.AddComponent<UserActionsPanel>();
  panel.HeaderPanel = headerImage;
  panel.HeaderText = headerText;
  panel.VerticalLayoutGroup = linesColumn;
  panel.UserActionText = line;
  return panel;
}

// A spell id takes precedence over a plain effect, and an id the master data does not know is
// shown as it is. A spell without an effect still gets the separating space, so its line ends in
// one.
std::string UserActionsPanel::LineOf(const Entities::UserActionEntity& action) {
  if (action.SpellId) {
    auto master = Spells::ViewEntityFactory::Instance().GetMasterEntity(*action.SpellId);
    const std::string spell = master ? master->Name : *action.SpellId;
    return action.Name + " : " + spell + " " + action.Effect.value_or("");
  }
  if (action.Effect) return action.Name + " : " + *action.Effect;
  return action.Name;
}

void UserActionsPanel::AddUserAction(int number, bool isMine, const Entities::UserActionsEntity& actionsEntity) {
  // The references may outlive their nodes, so each is resolved before Destroy. Clearing comes
  // before the template check below, so a row without a template ends up empty, not with stale
  // lines.
  for (const ui::Ref<ui::Node>& line : _textObjects)
    if (ui::Node* n = line.Get()) n->Destroy();
  _textObjects.clear();
  if (HeaderPanel) HeaderPanel->SetColor(isMine ? OrvaneColor::PlayerBlue : OrvaneColor::OpponentRed);
  if (HeaderText)
    HeaderText->SetText((isMine ? "Your Actions " : "Opponent's Actions ") + std::to_string(number));
  if (!UserActionText || !VerticalLayoutGroup) return;
  for (const Entities::UserActionEntity& action : actionsEntity.Actions) {
    // The copy becomes a child of the column, which places it below the earlier ones; the lines
    // therefore keep the order of Actions.
    ui::Node& copy = GetStage().Instantiate(UserActionText->GetNode(), VerticalLayoutGroup->GetNode());
    copy.SetName("Line");
    copy.SetActive(true);
    if (auto* text = copy.GetComponent<ui::Text>()) text->SetText(LineOf(action));
    _textObjects.emplace_back(copy);
  }
}

// Reads the texts back from the live nodes in display order and skips lines whose node is gone.
std::vector<std::string> UserActionsPanel::Lines() const {
  std::vector<std::string> out;
  for (const ui::Ref<ui::Node>& line : _textObjects)
    if (ui::Node* n = line.Get())
      if (auto* text = n->GetComponent<ui::Text>()) out.push_back(text->GetText());
  return out;
}

ActionLogPanel& ActionLogPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  // The layer is built opaque; Start is what hides it.
  ui::CanvasGroup& group = MakeLayer(node, 1);
  ui::Node& backNode = node.AddChild("BackgroundButton");
  backNode.Stretch();
  backNode.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0.6f});
  auto& back = backNode.AddComponent<ui::Button>();
  back.SetTinting(false);

  ui::Image& box = MakeBox(node, "Box", {0, 0}, {980, 1400}, tween::Color{1, 1, 1, 1}, 48);
  ui::Node& b = box.GetNode();
  ui::Text& title = MakeText(b, "TitleText", {0, 620}, {900, 110}, 64, OrvaneColor::SpellBlack, true, 28);

  ui::Node& view = b.AddChild("ScrollView");
  // Heights inside the box, which runs from -700 to 700: the title covers 565 to 675 and the view
  // -660 to 540, so 25 stay free between them and 40 at the far edge.
  view.Place({0, -60}, {940, 1200});
  view.AddComponent<ui::Image>(tween::Color{0.95f, 0.95f, 0.95f, 1});
  view.AddComponent<ui::RectMask>();
  auto& scroll = view.AddComponent<ui::ScrollRect>();
  scroll.SetHorizontal(false);
  scroll.SetMovement(ui::ScrollRect::Movement::Clamped);
  ui::Node& content = view.AddChild("Content");
  // Anchored across the view's top edge with the pivot at the top, the content keeps the view's
  // width and grows downwards as rows are added.
  content.SetAnchors({0, 1}, {1, 1});
  content.SetPivot({0.5f, 1});
  content.Place({0, 0}, {0, 0});
  content.SetSizeDelta({0, 0});
  auto& column = content.AddComponent<ui::VerticalLayoutGroup>();
  // The side padding takes 40 of the view's 940 and leaves 900, which is kRowWidth.
  column.padding = {20, 20, 20, 20};
  column.spacing = 16;
  column.childAlignment = ui::Alignment::UpperCenter;
  auto& fit = content.AddComponent<ui::ContentSizeFitter>();
  fit.fitHeight = true;
  scroll.SetContent(&content);

  // The row template lies outside the list, hidden.
  UserActionsPanel& row = UserActionsPanel::Create(b, "UserActionsPanelTemplate");
  row.GetNode().SetActive(false);

  auto& panel = node.AddComponent<ActionLogPanel>();
  panel.CanvasGroup = group;
  panel.TitleText = title;
  panel.BackgroundButton = back;
  panel.VerticalLayoutGroup = column;
  panel.UserActionsPanelTemplate = row;
  panel.ScrollRect = scroll;
  return panel;
}

// Alpha goes to 0 as well as the node being switched off, so the first ShowAnimation fades in from
// nothing.
void ActionLogPanel::Start() {
  if (ui::CanvasGroup* g = CanvasGroup.Get()) g->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence ActionLogPanel::ShowAnimation() {
  tween::Sequence s;
  s.SetLink(*this);
  // Activation sits in a callback so that it happens when the sequence plays, not when it is
  // built. The scroll is requested again because the log may have been refilled while the panel
  // was hidden.
  s.AppendCallback([this] {
    GetNode().SetActive(true);
    _scrollToBottomFrames = 2;
  });
  s.Append(tween::DOFade(*CanvasGroup, 1, _fadeDuration));
  return s;
}

tween::Sequence ActionLogPanel::HideAnimation() {
  tween::Sequence s;
  s.SetLink(*this);
  s.Append(tween::DOFade(*CanvasGroup, 0, _fadeDuration));
  // Switching the node off has to follow the fade; done earlier, the panel would vanish at once.
  s.AppendCallback([this] { GetNode().SetActive(false); });
  return s;
}

void ActionLogPanel::AddActionLog(int gameCount,
                                  const std::optional<std::vector<Entities::UserActionsEntity>>& actionLog,
                                  const std::string& myId) {
  // The title is set before the early return, so it shows the game's number even when there is no
  // log.
  if (TitleText) TitleText->SetText("Game " + std::to_string(gameCount) + " Log");
  for (const ui::Ref<ui::Node>& row : _actionsPanelObjects)
    if (ui::Node* n = row.Get()) n->Destroy();
  _actionsPanelObjects.clear();
  if (!actionLog || !UserActionsPanelTemplate || !VerticalLayoutGroup) return;
  for (std::size_t i = 0; i < actionLog->size(); ++i) {
    ui::Node& copy = GetStage().Instantiate(UserActionsPanelTemplate->GetNode(), VerticalLayoutGroup->GetNode());
    copy.SetName("Row");
    copy.SetActive(true);
    _actionsPanelObjects.emplace_back(copy);
    // The number comes from the position alone, not from the user: the entries at 4 and 5 give 6 /
    // 2 and 7 / 2, both 3. It fits the rounds as long as the entries alternate between the
    // players.
    const int number = static_cast<int>((i + 2) / 2);  // (i + 1) / 2 rounded up: 1, 1, 2, 2, 3...
    const Entities::UserActionsEntity& entry = (*actionLog)[i];
    if (auto* row = copy.GetComponent<UserActionsPanel>()) row->AddUserAction(number, entry.UserId == myId, entry);
  }
  if (ScrollRect) ScrollRect->SetVerticalNormalizedPosition(0);
  // The jump above works with the size known so far; the counter makes LateUpdate repeat it on its
  // next two calls.
  _scrollToBottomFrames = 2;
}

// Follows the order of the log; rows whose node has been destroyed are left out.
std::vector<UserActionsPanel*> ActionLogPanel::Rows() const {
  std::vector<UserActionsPanel*> out;
  for (const ui::Ref<ui::Node>& row : _actionsPanelObjects)
    if (ui::Node* n = row.Get())
      if (auto* panel = n->GetComponent<UserActionsPanel>()) out.push_back(panel);
  return out;
}

void ActionLogPanel::LateUpdate(double) {
  // The list's size is known only after the layout of the frame it changed in.
  if (_scrollToBottomFrames <= 0) return;
  // Counting down to 0 ends the forced scrolling, after which the player can move the list freely.
  --_scrollToBottomFrames;
  if (ScrollRect) ScrollRect->SetVerticalNormalizedPosition(0);
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
