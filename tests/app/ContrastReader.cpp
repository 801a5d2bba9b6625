/*
 * Rates a text colour against the pixels behind it. The pixels under the area are sorted by
 * luminance as far as needed, two of them are picked, and the colour is blended over each and
 * compared with that same pixel. The lower ratio is the answer.
 */
#include "ContrastReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL2/SDL_surface.h>

#include "platform/sdl/OffscreenRenderer.h"

double ContrastReader::luminance(engine::Color colour) {
  const auto linear = [](std::uint8_t channel) {
    const double c = channel / 255.0;
    // The straight part covers channels up to 10, as 10/255 is 0.039 and 11/255 is 0.043.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

double ContrastReader::ratio(engine::Color a, engine::Color b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The lighter one goes on top, so the order of the arguments does not matter. The 0.05 keeps the
  // divisor above zero: white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

engine::Color ContrastReader::over(engine::Color top, engine::Color below) {
  const auto mix = [&top](std::uint8_t t, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround((t * top.a + b * (255 - top.a)) / 255.0));
  };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), 255};
}

double ContrastReader::worstRatio(engine::Color colour,
                                  const engine::ScreenPlacement::Rect& area) const {
  // Rounded outwards, so that pixels the area covers in part count too, then cut to the picture.
  const int left = std::max(0, static_cast<int>(std::floor(area.x)));
  const int top = std::max(0, static_cast<int>(std::floor(area.y)));
  const int right = std::min(backdrop_.w, static_cast<int>(std::ceil(area.x + area.w)));
  const int bottom = std::min(backdrop_.h, static_cast<int>(std::ceil(area.y + area.h)));
  std::vector<std::pair<double, engine::Color>> under;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const engine::Color pixel = engine::OffscreenRenderer::pixel(backdrop_, x, y);
      under.emplace_back(luminance(pixel), pixel);
    }
  }
  if (under.empty()) {
    return 21;
  }
  const auto byLuminance = [](const auto& a, const auto& b) { return a.first < b.first; };
  double worst = 21;
  // Of 1000 pixels these are ranks 100 and 900. With 40 white ones on ink, ranks 960 to 999 are
  // white and neither pick meets them; with 200, rank 900 does.
  for (const std::size_t rank : {under.size() / 10, under.size() * 9 / 10}) {
    std::nth_element(under.begin(), under.begin() + static_cast<std::ptrdiff_t>(rank), under.end(),
                     byLuminance);
    const engine::Color behind = under[rank].second;
    worst = std::min(worst, ratio(over(colour, behind), behind));
  }
  return worst;
}
