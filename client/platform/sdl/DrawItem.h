#pragma once

#include <cstdint>
#include <string>

#include "platform/Color.h"
#include "platform/ScreenPlacement.h"
#include "platform/widgets/Text.h"

namespace engine {

// One widget as the window draws it: everything its pixels depend on, and nothing else. The
// window compares a frame's items with the last drawn ones and draws only when they differ, so
// whatever drawing reads must be here.
struct DrawItem {
  enum class Kind : std::uint8_t { Image, Slider, Toggle, Input, Text };

  Kind kind = Kind::Image;
  ScreenPlacement::Rect rect;
  ScreenPlacement::Rect clip;
  // The image's sprite, the text input's shown text or the text's markup.
  std::string text;
  // The image's tint or the text's base colour.
  Color color;
  // The image's fill or the slider's place between its ends, 0..1.
  float amount = 0;
  int fontSize = 0;
  // The image's turn in degrees, counter-clockwise about its centre.
  float angle = 0;
  // The image's nine-slice corners in pixels; 0 stretches the whole sprite.
  int slice = 0;
  Alignment alignment = Alignment::Center;
  // The toggle is on, or the text input has the caret.
  bool on = false;
  // The text input shows its placeholder.
  bool hint = false;

  friend bool operator==(const DrawItem&, const DrawItem&) = default;
};

}  // namespace engine
