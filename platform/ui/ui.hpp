// The UI toolkit in one include. Overview:
//
//   ui::App          SDL set-up (window or headless surface), the frame loop, input, screenshots
//   ui::Stage        screens by name, objects kept across screens, lookups, template copies,
//                    the component lifecycle (Awake, OnEnable, Start, Update, LateUpdate,
//                    OnDisable, OnDestroy) and deferred destruction
//   ui::Node         the scene tree: rectangle (anchors, pivot, size), position, scale, Euler
//                    rotation, sibling order, shown/hidden; a tween target
//   ui::Component    behaviour attached to a node; ui::Ref<T> references that survive copies
//   ui::Image        sprites, tint, horizontal fill, rounded corners, outlines
//   ui::Text         rich text (<color>, <b>, <size>, <sprite>, <margin>, <br>), English and
//                    Japanese fonts with per-glyph fallback, gradients, auto-size
//   ui::CanvasGroup  fading groups; ui::Unmask cut-outs; ui::RectMask clipping
//   ui::Button, Toggle, ToggleGroup, InputField, PressReporter   controls
//   ui::HorizontalLayoutGroup, VerticalLayoutGroup, GridLayoutGroup, LayoutElement,
//   ui::ContentSizeFitter                                         layout
//   ui::ScrollRect   scroll views, horizontal paging, routing of cross drags to ancestors
//   ui::ParticleSystem  bursts, sparkles, flames, portals
//   ui::AudioSource, AudioClip, Audio   sound with a silent fallback
//   ui::Animator     trigger-driven animations (a screen's "end" exit animation)
//   ui::Automation   tests and scripts: find, tap, type, step, dump the tree as JSON
//   ui::Device, Preferences, Resources  language, version, links, stored integers, asset paths
#pragma once

#include "platform/ui/animator.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/audio.hpp"
#include "platform/ui/automation.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/events.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/node.hpp"
#include "platform/ui/particles.hpp"
#include "platform/ui/preferences.hpp"
#include "platform/ui/resources.hpp"
#include "platform/ui/scroll.hpp"
#include "platform/ui/stage.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"
