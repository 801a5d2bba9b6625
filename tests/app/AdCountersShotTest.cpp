/*
 * Plays a new player into the main page, saves a picture of it and looks in that picture for the
 * ink of the counters. The script's expects settle the texts first; the pixels then tell whether
 * the texts and their marks were really drawn, which a right text alone does not prove.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include "support/ScopedServer.h"
#include "support/ScriptedPlay.h"

namespace {

struct Color {
  int r, g, b;
};

// True when some pixel of the rectangle of the 720×1280 picture is near the colour, as the
// core of a glyph drawn in it is.
bool inkIn(const std::string& file, SDL_Rect rect, Color ink) {
  SDL_Surface* read = IMG_Load(file.c_str());
  if (read == nullptr) {
    ADD_FAILURE() << "no picture at " << file;
    return false;
  }
  // Whatever format the file was loaded in, the bytes of a pixel now lie in memory as red, green,
  // blue, alpha, which the indexing by 0, 1 and 2 below relies on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(read);
  bool found = false;
  // The rectangles are in pixels of this one size, so a picture of another size counts as without
  // ink. They are not clipped, so a caller must keep them inside 720×1280.
  if (rgba != nullptr && rgba->w == 720 && rgba->h == 1280) {
    const auto* pixels = static_cast<const unsigned char*>(rgba->pixels);
    for (int y = rect.y; y < rect.y + rect.h && !found; ++y) {
      for (int x = rect.x; x < rect.x + rect.w && !found; ++x) {
        const unsigned char* p = pixels + y * rgba->pitch + x * 4;
        // Each channel may be off by 23 at most. For {236, 226, 200} green may run from 203 to
        // 249, for {212, 175, 55} from 152 to 198, so neither ink passes for the other.
        found = std::abs(p[0] - ink.r) < 24 && std::abs(p[1] - ink.g) < 24 &&
                std::abs(p[2] - ink.b) < 24;
      }
    }
  }
  SDL_FreeSurface(rgba);
  return found;
}

class AdCountersShot : public ScriptedPlay {};

TEST_F(AdCountersShot, TheMainPageShowsTheDailyAllowanceAndTheOriginCount) {
  ScopedServer server(program());
  ASSERT_FALSE(server.url().empty());
  const std::string shot = (folder_ / "home.png").string();
  // The success banner of the character's creation is gone after its 2.5 s.
  ASSERT_EQ(play(server.url(),
                 newPlayer("counters", "secret-1", "青云子", 600) +
                     "expect Canvas/ad/限制观看次数 ^限制10次观看$\n"
                     "expect Canvas/主页/中/灵气广告/次数 ^限制10次观看$\n"
                     "expect Canvas/ad/万界本源 ^万界本源:\\s0$\n"
                     "wait 3\n"
                     "screenshot " +
                     shot + "\nquit\n",
                 "--speed 10"),
            0)
      << output();
  struct Counter {
    const char* what;
    SDL_Rect rect;
    Color ink;
  };
  const std::vector<Counter> counters = {
      {"the allowance at the top", {76, 0, 300, 36}, {236, 226, 200}},
      {"the origin count at the top", {428, 0, 252, 36}, {212, 175, 55}},
      {"the allowance under the spirit-energy control", {372, 568, 240, 32}, {236, 226, 200}},
      {"the allowance's mark", {40, 4, 28, 28}, {236, 226, 200}},
      {"the origin count's mark", {392, 4, 28, 28}, {212, 175, 55}},
  };
  for (const Counter& c : counters) {
    EXPECT_TRUE(inkIn(shot, c.rect, c.ink)) << c.what << " is not drawn";
  }
}

}  // namespace
