#pragma once

#include "platform/Color.h"
#include "platform/ScreenPlacement.h"

struct SDL_Surface;

// How well a colour stands out against what a picture shows under an area, as the WCAG
// contrast ratio (1 to 21). The picture is the page drawn without its texts.
class ContrastReader {
 public:
  explicit ContrastReader(const SDL_Surface& backdrop) : backdrop_(backdrop) {}

  // The worse ratio of colour, laid by its alpha over the pixels under area, against those
  // pixels. The pixels taken are the ones at the 10th and the 90th percentile of luminance:
  // a fine border or a few specks of art under a text do not decide, a band of light or dark
  // art under a tenth of it does. 21 when no pixel of area lies on the picture.
  double worstRatio(engine::Color colour, const engine::ScreenPlacement::Rect& area) const;

  // The relative luminance of an sRGB colour, its alpha left aside.
  static double luminance(engine::Color colour);
  static double ratio(engine::Color a, engine::Color b);
  // top laid by its alpha over an opaque below.
  static engine::Color over(engine::Color top, engine::Color below);

 private:
  const SDL_Surface& backdrop_;
};
