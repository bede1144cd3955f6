// Reading the overlay's configuration with errors that say where the fault is.
#include "platform/overlay/settings.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace overlay {

using nlohmann::json;

// Turns the overlay's JSON text into plain settings structs and stops at the first fault with a
// SettingsError that says where it is. ReadSettings parses the text, reads the languages first
// because texts further down are read against that list, then walks tutorials, stages, pop-ups and
// arrows through the Read helpers, which return filled structs by value. A Place and a growing
// field path go down with those calls for use in messages. CheckEntryPoints is a separate pass
// over finished settings, which the caller has to run itself.
const std::string& LocalText::Get(int language) const {
  // Static, because the function returns a reference that has to outlive the call.
  static const std::string kEmpty;
  if (ByLanguage.empty()) return kEmpty;
  // With two languages, 0 and 1 pick their own text, while -1 and 2 both get the first.
  if (language < 0 || static_cast<std::size_t>(language) >= ByLanguage.size()) return ByLanguage.front();
  return ByLanguage[static_cast<std::size_t>(language)];
}

namespace {

// Where in the file a value is: "tutorial 0, stage 'Draw' (1), field 'Popups[0].Title'".
struct Place {
  std::string where;  // tutorial and stage
  // Callers carry on without a return after a failed check, so this must never return. A typical
  // message: "overlay settings: tutorial 0, stage 1 'Draw', field 'Popups[0].Title': missing".
  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw SettingsError("overlay settings: " + where + ", field '" + field + "': " + what);
  }
};

// The key is what is looked up; the field is the full path, used only in the message. The result
// refers into the parsed document and is valid only while that lives. A null value counts as
// present and is left to the caller's type check.
const json& Require(const json& object, const char* key, const Place& place, const std::string& field) {
  auto it = object.find(key);
  if (it == object.end()) place.Fail(field, "missing");
  return *it;
}

// An empty string passes; callers that need some text test for it themselves.
std::string ReadString(const json& value, const Place& place, const std::string& field) {
  if (!value.is_string()) place.Fail(field, "must be a string");
  return value.get<std::string>();
}

// An absent list gives no names, but a present null fails as not an array. Order and duplicates
// are kept.
std::vector<std::string> ReadNames(const json& object, const char* key, const Place& place) {
  std::vector<std::string> out;
  auto it = object.find(key);
  if (it == object.end()) return out;
  if (!it->is_array()) place.Fail(key, "must be an array of names");
  for (std::size_t i = 0; i < it->size(); ++i) {
    const std::string field = std::string(key) + "[" + std::to_string(i) + "]";
    std::string name = ReadString((*it)[i], place, field);
    if (name.empty()) place.Fail(field, "is empty");
    out.push_back(std::move(name));
  }
  return out;
}

// Follows the order of the language list, not of the object's keys, so that an index means the
// same language in each text: with ["en", "ja"], "ja" lands at index 1 even if it is written
// first. Keys for other languages are ignored.
LocalText ReadText(const json& value, const std::vector<std::string>& languages, const Place& place,
                   const std::string& field) {
  if (!value.is_object()) place.Fail(field, "must be an object of texts by language");
  LocalText text;
  for (const std::string& language : languages) {
    auto it = value.find(language);
    if (it == value.end()) place.Fail(field, "has no text for language '" + language + "'");
    text.ByLanguage.push_back(ReadString(*it, place, field + "." + language));
  }
  return text;
}

PopupSettings ReadPopup(const json& value, const std::vector<std::string>& languages, const Place& place,
                        const std::string& field) {
  if (!value.is_object()) place.Fail(field, "must be an object");
  PopupSettings popup;
  popup.Title = ReadText(Require(value, "Title", place, field + ".Title"), languages, place, field + ".Title");
  popup.Message = ReadText(Require(value, "Message", place, field + ".Message"), languages, place, field + ".Message");
  // A null Button means the same as none. Y has no such exception: a null there fails as not a
  // number.
  if (auto it = value.find("Button"); it != value.end() && !it->is_null())
    popup.Button = ReadText(*it, languages, place, field + ".Button");
  if (auto it = value.find("Y"); it != value.end()) {
    if (!it->is_number()) place.Fail(field + ".Y", "must be a number");
    popup.Y = it->get<float>();
  }
  return popup;
}

ArrowSettings ReadArrow(const json& value, const Place& place, const std::string& field) {
  if (!value.is_object()) place.Fail(field, "must be an object");
  ArrowSettings arrow;
  if (auto it = value.find("Target"); it != value.end()) arrow.Target = ReadString(*it, place, field + ".Target");
  if (auto it = value.find("Side"); it != value.end()) {
    const std::string side = ReadString(*it, place, field + ".Side");
    // The comparison is exact, so "top" is refused. Without a Side the struct's default stays.
    if (side == "Top") arrow.Side = ArrowSide::Top;
    else if (side == "Bottom") arrow.Side = ArrowSide::Bottom;
    else if (side == "Left") arrow.Side = ArrowSide::Left;
    else if (side == "Right") arrow.Side = ArrowSide::Right;
    else place.Fail(field + ".Side", "unknown side '" + side + "' (Top, Bottom, Left or Right)");
  }
  return arrow;
}

// Takes its own copy of place, so the stage name added below does not leak into the caller's.
StageSettings ReadStage(const json& value, const std::vector<std::string>& languages, Place place) {
  if (!value.is_object()) place.Fail("", "a stage must be an object");
  StageSettings stage;
  // Read before the other fields so that their messages can carry the name; until then only the
  // stage number is known.
  stage.Name = ReadString(Require(value, "Name", place, "Name"), place, "Name");
  place.where += " '" + stage.Name + "'";
  if (auto it = value.find("Popups"); it != value.end()) {
    if (!it->is_array()) place.Fail("Popups", "must be an array");
    for (std::size_t i = 0; i < it->size(); ++i)
      stage.Popups.push_back(ReadPopup((*it)[i], languages, place, "Popups[" + std::to_string(i) + "]"));
  }
  if (auto it = value.find("Arrows"); it != value.end()) {
    if (!it->is_array()) place.Fail("Arrows", "must be an array");
    for (std::size_t i = 0; i < it->size(); ++i)
      stage.Arrows.push_back(ReadArrow((*it)[i], place, "Arrows[" + std::to_string(i) + "]"));
  }
  stage.OnEnter = ReadNames(value, "OnEnter", place);
  stage.OnExit = ReadNames(value, "OnExit", place);
  // Read after the pop-ups and arrows because the checks below look at what was collected from
  // them.
  const std::string advance = ReadString(Require(value, "Advance", place, "Advance"), place, "Advance");
  if (advance == "Button") {
    stage.Advance = AdvanceKind::Button;
    // Tests that some pop-up has a button at all; an empty label still counts.
    if (std::none_of(stage.Popups.begin(), stage.Popups.end(), [](const PopupSettings& p) { return p.Button; }))
      place.Fail("Advance", "\"Button\" needs a pop-up with a Button");
  } else if (advance == "Tap") {
    stage.Advance = AdvanceKind::Tap;
    if (stage.Arrows.empty()) place.Fail("Advance", "\"Tap\" needs an arrow at the element to tap");
  } else if (advance == "Event") {
    stage.Advance = AdvanceKind::Event;
    // Looked at only for this kind; with another Advance an "Event" key is ignored.
    stage.Event = ReadString(Require(value, "Event", place, "Event"), place, "Event");
    if (stage.Event.empty()) place.Fail("Event", "is empty");
  } else if (advance == "Script") {
    stage.Advance = AdvanceKind::Script;
  } else {
    place.Fail("Advance", "unknown kind '" + advance + "' (Button, Tap, Event or Script)");
  }
  return stage;
}

}  // namespace

OverlaySettings ReadSettings(std::string_view jsonText) {
  json root;
  try {
    root = json::parse(jsonText);
  } catch (const json::parse_error& e) {
    // Keeps the parser's own text, which tells where it stopped.
    throw SettingsError(std::string("overlay settings: not JSON: ") + e.what());
  }
  const Place top{"the file"};
  if (!root.is_object()) top.Fail("", "must be an object");
  OverlaySettings settings;
  const json& languages = Require(root, "Languages", top, "Languages");
  // With no languages, ReadText would accept objects without any text and Get would have only its
  // empty string to return.
  if (!languages.is_array() || languages.empty()) top.Fail("Languages", "must be a non-empty array of language codes");
  for (std::size_t i = 0; i < languages.size(); ++i)
    settings.Languages.push_back(ReadString(languages[i], top, "Languages[" + std::to_string(i) + "]"));
  const json& tutorials = Require(root, "Tutorials", top, "Tutorials");
  if (!tutorials.is_array()) top.Fail("Tutorials", "must be an array");
  for (std::size_t t = 0; t < tutorials.size(); ++t) {
    const Place place{"tutorial " + std::to_string(t)};
    const json& value = tutorials[t];
    if (!value.is_object()) place.Fail("", "a tutorial must be an object");
    TutorialSettings tutorial;
    // Optional, unlike a stage's name, and not used in messages, which give the tutorial's number.
    if (auto it = value.find("Name"); it != value.end()) tutorial.Name = ReadString(*it, place, "Name");
    const json& stages = Require(value, "Stages", place, "Stages");
    if (!stages.is_array()) place.Fail("Stages", "must be an array");
    for (std::size_t s = 0; s < stages.size(); ++s)
      tutorial.Stages.push_back(ReadStage(stages[s], settings.Languages, {place.where + ", stage " + std::to_string(s)}));
    settings.Tutorials.push_back(std::move(tutorial));
  }
  return settings;
}

// Goes through the stages in order, OnEnter before OnExit, which decides the name reported when
// several are unknown. Names must match exactly, including case.
void CheckEntryPoints(const OverlaySettings& settings, const std::vector<std::string>& known) {
  auto check = [&](const std::vector<std::string>& names, const Place& place, const char* key) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (std::find(known.begin(), known.end(), names[i]) == known.end())
        place.Fail(std::string(key) + "[" + std::to_string(i) + "]", "unknown entry point '" + names[i] + "'");
    }
  };
  for (std::size_t t = 0; t < settings.Tutorials.size(); ++t) {
    const auto& stages = settings.Tutorials[t].Stages;
    for (std::size_t s = 0; s < stages.size(); ++s) {
      // Worded as in ReadStage, so both kinds of error point at a stage in the same way.
      const Place place{"tutorial " + std::to_string(t) + ", stage " + std::to_string(s) + " '" + stages[s].Name + "'"};
      check(stages[s].OnEnter, place, "OnEnter");
      check(stages[s].OnExit, place, "OnExit");
    }
  }
}

}  // namespace overlay
