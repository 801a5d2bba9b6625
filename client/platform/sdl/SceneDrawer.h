#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Color.h"
#include "platform/ScreenPlacement.h"
#include "platform/sdl/DrawItem.h"

#include <SDL2/SDL_rect.h>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class FontCache;
class GameObject;
class Scene;
class SpriteCache;

// Draws a scene at the reference size onto an SDL renderer, in tree order: images (a sprite
// from the sprite folder tinted, filled, nine-sliced and turned by a 2D body's rotation; else a
// rectangle in the tint), sliders,
// toggles, text inputs and texts, with scroll views clipping their contents. Only reads the
// scene; the textures it makes are kept while they are in use. Drawing goes in two steps: the
// scene's draw items, then their pixels, so a caller can skip the second when the first is
// what it drew last.
class SceneDrawer {
 public:
  SceneDrawer(SDL_Renderer* renderer, FontCache& fonts, SpriteCache& sprites);
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;
  ~SceneDrawer();

  // Clears to the background and draws; focused, when given, is the text input with the caret.
  void draw(const Scene& scene, const GameObject* focused = nullptr);
  // The scene's widgets in drawing order, written over items (whose storage is reused). The
  // pressed control, when given, is drawn darker; a tab that is chosen in its selected look.
  static void list(const Scene& scene, const GameObject* focused, std::vector<DrawItem>& items,
                   const GameObject* pressed = nullptr);
  // Clears to the background and draws the items.
  void draw(const std::vector<DrawItem>& items);
  // Draws the items over before, the items this drawer drew last on the same target, again only
  // where the two differ: the region that changed items covered or cover now is cleared, and
  // every item reaching into it is drawn again there, in order. The pixels are those draw()
  // would give.
  void update(const std::vector<DrawItem>& before, const std::vector<DrawItem>& items);

  // The size a text input's own text is drawn at in a field of that height, and its inset from
  // the field's left edge.
  static int inputFontSize(float fieldHeight);
  static constexpr int kFieldPadding = 12;

 private:
  using Rect = ScreenPlacement::Rect;
  struct Cached {
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    bool used = false;
  };

  void drawItem(const DrawItem& item);
  void drawImage(const DrawItem& image);
  void drawSlider(const DrawItem& slider);
  void drawToggle(const DrawItem& toggle);
  void drawInput(const DrawItem& field);
  void drawText(const DrawItem& text);
  void fill(const Rect& rect, Color color);
  Cached* sprite(const std::string& name, int w, int h);
  void drawSliced(const DrawItem& image, Cached& picture);
  void drawTurned(const DrawItem& image, Cached* picture);
  Cached* glyphs(const std::string& text, int size, bool bold);
  void setClip(const Rect& clip);
  // Widens the drawn item's bounds by what a drawing there leaves inside the item's clip.
  void note(const SDL_Rect& drawn);

  SDL_Renderer* renderer_;
  FontCache& fonts_;
  SpriteCache& spriteCache_;
  std::map<std::tuple<std::string, int, int>, Cached> sprites_;
  std::map<std::tuple<std::string, int, bool>, Cached> texts_;
  // The texts kept after the last whole drawing let go of those not drawn; updates only add.
  std::size_t textsKept_ = 0;
  // The pixels each item of the last drawing covers, in its order.
  std::vector<SDL_Rect> bounds_;
  std::vector<bool> changed_;
  // The item being drawn: its clip, and the pixels it has covered so far.
  Rect itemClip_ = ScreenPlacement::kEverywhere;
  SDL_Rect itemBounds_{};
  // Where drawing may go: all of the target, or the region an update draws again.
  Rect region_ = ScreenPlacement::kEverywhere;
};

}  // namespace engine
