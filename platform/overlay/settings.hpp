// The overlay's configuration: tutorials numbered from 0, each a list of stages; a stage shows
// pop-ups (title, message, an optional button) and arrows at target elements, calls entry
// points of the script object when it starts and ends, and moves on when its button is pressed,
// its arrow's target is tapped, or a named event is raised.
//
// The file is JSON:
//   {"Languages": ["en", "ja"],
//    "Tutorials": [{"Name": "...", "Stages": [
//      {"Name": "Draw",
//       "Popups": [{"Title": {"en": "..", "ja": ".."}, "Message": {..}, "Button": {..}, "Y": 400}],
//       "Arrows": [{"Target": "Path/To/Node", "Side": "Top"}],
//       "OnEnter": ["EntryPoint", ...], "OnExit": [...],
//       "Advance": "Button" | "Tap" | "Event" | "Script", "Event": "EventName"}]}]}
// Every text names each language of "Languages"; a language's index in that list is the
// language index of the overlay.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace overlay {

// A text in every language of the file, by language index.
struct LocalText {
  std::vector<std::string> ByLanguage;
  // The text in that language (the first language for an index out of range).
  const std::string& Get(int language) const;
};

struct PopupSettings {
  LocalText Title;
  LocalText Message;
  std::optional<LocalText> Button;  // the label of the pop-up's button; none: no button
  float Y = 0;                      // the pop-up's centre above (below when negative) the screen's centre
};

// Where an arrow sits next to its target (it points at the target from that side).
enum class ArrowSide { Top, Bottom, Left, Right };

struct ArrowSettings {
  // Path of the target element in the screen ("Panel/Button"); empty: the script sets it.
  std::string Target;
  ArrowSide Side = ArrowSide::Top;
};

// What moves a stage on to the next one.
enum class AdvanceKind {
  Button,  // the button of one of its pop-ups
  Tap,     // a click of the button on the first arrow's target
  Event,   // the event named by Event, raised by the script
  Script,  // only an explicit Next() call
};

struct StageSettings {
  std::string Name;
  std::vector<PopupSettings> Popups;
  std::vector<ArrowSettings> Arrows;
  std::vector<std::string> OnEnter;  // entry points called, in order, when the stage starts
  std::vector<std::string> OnExit;   // entry points called, in order, when the stage ends
  AdvanceKind Advance = AdvanceKind::Button;
  std::string Event;  // for AdvanceKind::Event
};

struct TutorialSettings {
  std::string Name;
  std::vector<StageSettings> Stages;
};

struct OverlaySettings {
  std::vector<std::string> Languages;
  std::vector<TutorialSettings> Tutorials;
};

// A malformed configuration; the message names the tutorial, the stage and the field.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the configuration. Throws SettingsError for text that is not JSON, a missing or
// mistyped field, a text without every language, an unknown advance kind or arrow side, an
// "Event" advance without an event name, a "Button" advance without a pop-up button.
OverlaySettings ReadSettings(std::string_view jsonText);

// Checks that every entry point the stages call is one of `known`. Throws SettingsError naming
// the tutorial, the stage and the field of the first unknown one.
void CheckEntryPoints(const OverlaySettings& settings, const std::vector<std::string>& known);

}  // namespace overlay
