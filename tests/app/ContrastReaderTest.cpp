#include <memory>

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include "ContrastReader.h"

namespace {

using engine::Color;

constexpr Color kInk{20, 24, 28, 255};
constexpr Color kPaper{236, 226, 200, 255};
constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};

// Ratios of the WCAG definition, worked out by hand from its formula.
TEST(ContrastReader, RatiosFollowTheWcagDefinition) {
  const struct {
    Color a;
    Color b;
    double ratio;
  } cases[] = {
      {kWhite, kBlack, 21.0},
      {kBlack, kWhite, 21.0},
      {kPaper, kPaper, 1.0},
      // #777777 on white, the grey that just misses 4.5:1.
      {{119, 119, 119, 255}, kWhite, 4.48},
      // Paper on jade: the labels of flat jade buttons.
      {kPaper, {40, 120, 96, 255}, 4.13},
      // Ink on the first ranking row's red.
      {kInk, {255, 0, 0, 255}, 4.46},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ContrastReader::ratio(c.a, c.b), c.ratio, 0.01)
        << int(c.a.r) << "," << int(c.a.g) << "," << int(c.a.b) << " on " << int(c.b.r) << ","
        << int(c.b.g) << "," << int(c.b.b);
  }
  EXPECT_EQ(ContrastReader::over({236, 226, 200, 0}, kInk), kInk);
  EXPECT_EQ(ContrastReader::over({255, 255, 255, 128}, kBlack), (Color{128, 128, 128, 255}));
}

struct FreeSurface {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Paper text over a strip of ink with some columns of white art under it: a few specks do not
// decide, a band under a fifth of the text does, and an area off the picture reads as fine.
TEST(ContrastReader, TheWorsePercentileOfThePixelsDecides) {
  const struct {
    int whiteColumns;
    bool readable;
  } cases[] = {{0, true}, {4, true}, {20, false}, {100, false}};
  for (const auto& c : cases) {
    std::unique_ptr<SDL_Surface, FreeSurface> picture(
        SDL_CreateRGBSurfaceWithFormat(0, 100, 10, 32, SDL_PIXELFORMAT_RGBA32));
    ASSERT_NE(picture, nullptr);
    SDL_FillRect(picture.get(), nullptr, SDL_MapRGBA(picture->format, kInk.r, kInk.g, kInk.b, 255));
    const SDL_Rect art{0, 0, c.whiteColumns, 10};
    SDL_FillRect(picture.get(), &art, SDL_MapRGBA(picture->format, 255, 255, 255, 255));
    const double worst = ContrastReader(*picture).worstRatio(kPaper, {0, 0, 100, 10});
    EXPECT_EQ(worst >= 4.5, c.readable) << c.whiteColumns << " white columns: " << worst;
  }
  std::unique_ptr<SDL_Surface, FreeSurface> picture(
      SDL_CreateRGBSurfaceWithFormat(0, 10, 10, 32, SDL_PIXELFORMAT_RGBA32));
  EXPECT_EQ(ContrastReader(*picture).worstRatio(kPaper, {20, 20, 10, 10}), 21);
}

}  // namespace
