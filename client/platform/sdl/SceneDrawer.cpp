/*
 * Turns a scene into a flat list of draw items and paints them through an SDL renderer. list()
 * walks the tree, draw() repaints everything, and update() repaints only the region that changed,
 * relying on the bounds recorded by the drawing before it. Both painting paths go through
 * drawItem(), whose helpers limit output with setClip() and report the pixels covered through
 * note(). Textures are cached and shared between items, so colour modulation is set again before
 * each copy.
 */
#include "platform/sdl/SceneDrawer.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include "platform/Scene.h"
#include "platform/sdl/FontCache.h"
#include "platform/sdl/Letterbox.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextLayout.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Rigidbody2D.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"

namespace engine {

namespace {

// Colours for what the widgets themselves do not colour, from the layout's palette: ink, umber,
// gold, paper and mist.
constexpr Color kBackground{20, 24, 28, 255};
constexpr Color kTrack{70, 62, 52, 255};
constexpr Color kAccent{212, 175, 55, 255};
constexpr Color kFieldBack{236, 226, 200, 255};
constexpr Color kFieldInk{20, 24, 28, 255};
constexpr Color kFieldHint{150, 150, 140, 255};
// How much of its colour a pressed control's image keeps.
constexpr float kPressedShade = 0.7f;

// Alpha is kept, so a pressed control darkens without turning translucent: at 0.7 a part of 200
// becomes 140. keep must stay within 0..1 for the result to fit a byte.
Color shaded(Color c, float keep) {
  const auto part = [keep](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * keep));
  };
  return {part(c.r), part(c.g), part(c.b), c.a};
}

SDL_Rect pixels(const ScreenPlacement::Rect& r) {
  const int left = static_cast<int>(std::lround(r.x));
  const int top = static_cast<int>(std::lround(r.y));
  return {left, top, static_cast<int>(std::lround(r.x + r.w)) - left,
          static_cast<int>(std::lround(r.y + r.h)) - top};
}

}  // namespace

SceneDrawer::SceneDrawer(SDL_Renderer* renderer, FontCache& fonts, SpriteCache& sprites)
    : renderer_(renderer), fonts_(fonts), spriteCache_(sprites) {}

// The renderer must still exist here. Sprite entries can hold a null texture for a failed load,
// while glyphs() stores no failures.
SceneDrawer::~SceneDrawer() {
  for (auto& [name, entry] : sprites_) {
    if (entry.texture != nullptr) {
      SDL_DestroyTexture(entry.texture);
    }
  }
  for (auto& [key, entry] : texts_) {
    SDL_DestroyTexture(entry.texture);
  }
}

int SceneDrawer::inputFontSize(float fieldHeight) {
  // Half the height within limits: 50 gives 25, 20 gives 12 and 100 gives 32.
  return std::clamp(static_cast<int>(fieldHeight * 0.5f), 12, 32);
}

void SceneDrawer::draw(const Scene& scene, const GameObject* focused) {
  std::vector<DrawItem> items;
  list(scene, focused, items);
  draw(items);
}

void SceneDrawer::list(const Scene& scene, const GameObject* focused, std::vector<DrawItem>& items,
                       const GameObject* pressed) {
  std::size_t count = 0;
  // The next item, blank but for the text's storage, placed at rect within clip.
  const auto add = [&](DrawItem::Kind kind, const Rect& rect, const Rect& clip) -> DrawItem& {
    if (count == items.size()) {
      // Growing may move the items, so a reference returned by an earlier add() must not be used
      // after the next one.
      items.emplace_back();
    }
    DrawItem& item = items[count++];
    // The reset below would drop the string's buffer, so it is moved out, emptied and moved back,
    // which spares repeated listings an allocation.
    std::string text = std::move(item.text);
    text.clear();
    item = DrawItem{};
    item.kind = kind;
    item.rect = rect;
    item.clip = clip;
    item.text = std::move(text);
    return item;
  };
  ScreenPlacement::walk(scene, [&](GameObject& object, const Rect& rect, const Rect& clip) {
    // One object can yield several items. The order of these checks is their stacking order, so an
    // object's text lies over its own image.
    if (const auto* image = object.getComponent<Image>()) {
      DrawItem& item = add(DrawItem::Kind::Image, rect, clip);
      item.text = image->sprite;
      item.color = image->color;
      item.amount = image->fillAmount;
      item.slice = image->slice;
      if (const auto* button = object.getComponent<Button>(); button && button->chosen) {
        item.color = button->selectedColor.value_or(item.color);
        if (!button->selectedSprite.empty()) {
          item.text = button->selectedSprite;
        }
      }
      // Comes after the chosen look, so a pressed chosen tab darkens its selected colour.
      if (&object == pressed && (object.getComponent<Button>() || object.getComponent<Toggle>())) {
        item.color = shaded(item.color, kPressedShade);
      }
      if (const auto* body = object.getComponent<Rigidbody2D>()) {
        item.angle = body->rotation;
      }
    }
    if (const auto* slider = object.getComponent<Slider>()) {
      add(DrawItem::Kind::Slider, rect, clip).amount = slider->normalizedValue();
    }
    if (const auto* toggle = object.getComponent<Toggle>()) {
      add(DrawItem::Kind::Toggle, rect, clip).on = toggle->isOn();
    }
    if (const auto* field = object.getComponent<InputField>()) {
      DrawItem& item = add(DrawItem::Kind::Input, rect, clip);
      item.text = field->displayText();
      item.hint = field->text().empty();
      item.on = &object == focused;
    }
    if (const auto* text = object.getComponent<Text>()) {
      DrawItem& item = add(DrawItem::Kind::Text, rect, clip);
      text->shown(item.text);
      item.color = text->color;
      item.fontSize = text->fontSize;
      item.alignment = text->alignment;
    }
  });
  // Drops what a longer earlier listing left behind the last item written.
  items.resize(count);
}

void SceneDrawer::draw(const std::vector<DrawItem>& items) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, kBackground.r, kBackground.g, kBackground.b, 255);
  SDL_RenderClear(renderer_);
  for (auto& [key, entry] : texts_) {
    // glyphs() sets the mark again for each text it hands out, so those still unmarked after the
    // loop were not drawn.
    entry.used = false;
  }
  bounds_.clear();
  for (const DrawItem& item : items) {
    drawItem(item);
    // An item that drew nothing still gets an entry, because update() finds bounds by item index.
    bounds_.push_back(itemBounds_);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  // Texts not drawn this frame are let go, so changing numbers do not pile up textures.
  std::erase_if(texts_, [](auto& entry) {
    if (!entry.second.used) {
      SDL_DestroyTexture(entry.second.texture);
    }
    return !entry.second.used;
  });
  // The baseline from which update() judges how many texts have gathered since.
  textsKept_ = texts_.size();
}

void SceneDrawer::update(const std::vector<DrawItem>& before, const std::vector<DrawItem>& items) {
  // Updates keep every text they drew; once they have gathered many, a whole drawing lets go
  // of those no longer shown.
  constexpr std::size_t kTextsGathered = 64;
  // Differing counts mean before is not what was drawn last, as on a first call. Only the counts
  // are compared, so passing the right list is up to the caller. With 30 texts kept, a whole
  // drawing comes once more than 2 * 30 + 64 = 124 are cached.
  if (bounds_.size() != before.size() || texts_.size() > 2 * textsKept_ + kTextsGathered) {
    draw(items);
    return;
  }
  SDL_Rect dirty{};
  changed_.assign(items.size(), false);
  for (std::size_t i = 0; i < std::max(before.size(), items.size()); ++i) {
    // Items are compared by position, so inserting one near the front also marks the later ones it
    // shifts, unless they equal what stood there before.
    if (i < before.size() && i < items.size() && before[i] == items[i]) {
      continue;
    }
    if (i < before.size()) {
      // The old place has to be repainted even if the item is gone from the new list.
      SDL_UnionRect(&dirty, &bounds_[i], &dirty);
    }
    if (i < items.size()) {
      changed_[i] = true;
    }
  }
  // Added items start with empty bounds; their changed_ mark gets them drawn all the same.
  bounds_.resize(items.size());
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // A changed item may now cover pixels outside the region: then the region grows to them and
  // is drawn again, until it holds every changed item.
  for (;;) {
    const SDL_Rect screen{0, 0, Letterbox::kWidth, Letterbox::kHeight};
    SDL_IntersectRect(&dirty, &screen, &dirty);
    // Newly added items can leave the region empty on the first pass. That pass shows nothing but
    // still measures them, and the region then grows to their bounds.
    if (SDL_RectEmpty(&dirty) &&
        std::find(changed_.begin(), changed_.end(), true) == changed_.end()) {
      break;
    }
    region_ = {static_cast<float>(dirty.x), static_cast<float>(dirty.y),
               static_cast<float>(dirty.w), static_cast<float>(dirty.h)};
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Each pass starts from the opaque background again; otherwise translucent items from the
    // previous pass would blend twice.
    fill(region_, kBackground);
    SDL_Rect grown = dirty;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Unchanged items that reach into the region are redrawn in list order, so overlaps come out
      // as in a whole drawing.
      if (!changed_[i] && !SDL_HasIntersection(&bounds_[i], &dirty)) {
        continue;
      }
      drawItem(items[i]);
      bounds_[i] = itemBounds_;
      if (changed_[i]) {
        // An item moving from x 0..100 to 200..300 starts with a region of 0..100; its new bounds
        // widen that to 0..300 for the second pass.
        SDL_UnionRect(&grown, &itemBounds_, &grown);
      }
    }
    SDL_IntersectRect(&grown, &screen, &grown);
    // The region only grows and is cut to the screen, so the loop ends once a pass adds nothing.
    if (SDL_RectEquals(&grown, &dirty) || SDL_RectEmpty(&grown)) {
      break;
    }
    dirty = grown;
  }
  // Without this reset the next whole drawing would stay clipped to the last region.
  region_ = ScreenPlacement::kEverywhere;
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SceneDrawer::drawItem(const DrawItem& item) {
  itemClip_ = item.clip;
  itemBounds_ = {};
  setClip(item.clip);
  switch (item.kind) {
    case DrawItem::Kind::Image:
      drawImage(item);
      break;
    case DrawItem::Kind::Slider:
      drawSlider(item);
      break;
    case DrawItem::Kind::Toggle:
      drawToggle(item);
      break;
    case DrawItem::Kind::Input:
      drawInput(item);
      break;
    case DrawItem::Kind::Text:
      drawText(item);
      break;
  }
}

void SceneDrawer::note(const SDL_Rect& drawn) {
  SDL_Rect inside = drawn;
  // Bounds are cut by the item's own clip but not by region_, so they tell what the item covers in
  // full even when an update shows only part of it. update() needs this to see how far the region
  // must grow.
  if (itemClip_.w < ScreenPlacement::kEverywhere.w) {
    const SDL_Rect clip = pixels(itemClip_);
    if (!SDL_IntersectRect(&drawn, &clip, &inside)) {
      return;
    }
  }
  SDL_UnionRect(&itemBounds_, &inside, &itemBounds_);
}

void SceneDrawer::setClip(const Rect& wanted) {
  // During an update the item's clip is narrowed to the region, so redrawn items cannot touch
  // pixels outside it.
  const Rect clip = region_.w < ScreenPlacement::kEverywhere.w ? wanted.intersect(region_) : wanted;
  if (clip.w >= ScreenPlacement::kEverywhere.w) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const SDL_Rect r = pixels(clip);
  if (r.w <= 0 || r.h <= 0) {
    // An empty clip rectangle means none to SDL; a one-pixel one off screen hides everything.
    const SDL_Rect nowhere{-10, -10, 1, 1};
    SDL_RenderSetClipRect(renderer_, &nowhere);
    return;
  }
  SDL_RenderSetClipRect(renderer_, &r);
}

void SceneDrawer::fill(const Rect& rect, Color color) {
  const SDL_Rect r = pixels(rect);
  // Returning before note() keeps rectangles that leave no pixels out of the item's bounds.
  if (r.w <= 0 || r.h <= 0 || color.a == 0) {
    return;
  }
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  SDL_RenderFillRect(renderer_, &r);
  note(r);
}

// The size is part of the key, so one name at two sizes makes two textures. A failure is stored as
// a null texture and not tried again. The surface is borrowed from the sprite cache and not freed
// here, and the returned pointer stays valid as the map grows.
SceneDrawer::Cached* SceneDrawer::sprite(const std::string& name, int w, int h) {
  const auto key = std::make_tuple(name, w, h);
  auto found = sprites_.find(key);
  if (found == sprites_.end()) {
    Cached entry;
    if (SDL_Surface* surface = spriteCache_.surface(name, w, h)) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      entry.w = surface->w;
      entry.h = surface->h;
    }
    found = sprites_.emplace(key, entry).first;
  }
  return found->second.texture != nullptr ? &found->second : nullptr;
}

// Gives null for an empty text, a missing font or a failed rendering. Failures are not stored, so
// the next call tries again.
SceneDrawer::Cached* SceneDrawer::glyphs(const std::string& text, int size, bool bold) {
  const auto key = std::make_tuple(text, size, bold);
  auto found = texts_.find(key);
  if (found == texts_.end()) {
    TTF_Font* font = fonts_.font(size, bold);
    if (font == nullptr || text.empty()) {
      return nullptr;
    }
    // Drawn white once and coloured by modulation, so one texture serves every colour.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), {255, 255, 255, 255});
    if (surface == nullptr) {
      return nullptr;
    }
    Cached entry{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (entry.texture == nullptr) {
      return nullptr;
    }
    found = texts_.emplace(key, entry).first;
  }
  found->second.used = true;
  return &found->second;
}

void SceneDrawer::drawImage(const DrawItem& image) {
  const Rect& rect = image.rect;
  const SDL_Rect whole = pixels(rect);
  const bool sliced = image.slice > 0;
  // Sliced sprites are asked for under size 0, 0, so one texture serves every drawing size; the
  // others are keyed by their size in pixels.
  Cached* picture = image.text.empty() ? nullptr
                    : sliced           ? sprite(image.text, 0, 0)
                                       : sprite(image.text, whole.w, whole.h);
  if (picture != nullptr) {
    SDL_SetTextureColorMod(picture->texture, image.color.r, image.color.g, image.color.b);
    SDL_SetTextureAlphaMod(picture->texture, image.color.a);
  }
  if (image.angle != 0) {
    drawTurned(image, picture);
    return;
  }
  if (picture != nullptr && sliced) {
    drawSliced(image, *picture);
    return;
  }
  const float amount = image.amount;
  // Filled from the left, as progress bars fill.
  const Rect shown{rect.x, rect.y, rect.w * amount, rect.h};
  if (picture == nullptr) {
    fill(shown, image.color);
    return;
  }
  const SDL_Rect to = pixels(shown);
  // The same share is cut from picture and rectangle, so filling reveals the picture instead of
  // squeezing it: at 0.25, a 200-pixel picture in a 200-pixel rectangle shows its first 50 pixels.
  const SDL_Rect from{0, 0, static_cast<int>(std::lround(picture->w * amount)), picture->h};
  if (to.w <= 0 || from.w <= 0) {
    return;
  }
  SDL_RenderCopy(renderer_, picture->texture, &from, &to);
  note(to);
}

void SceneDrawer::drawSliced(const DrawItem& image, Cached& picture) {
  const SDL_Rect to =
      pixels({image.rect.x, image.rect.y, image.rect.w * image.amount, image.rect.h});
  if (to.w <= 0 || to.h <= 0) {
    return;
  }
  // The corners keep their size, but never more than half of the picture or of the drawing.
  const int corner = std::min({image.slice, picture.w / 2, picture.h / 2, to.w / 2, to.h / 2});
  // Four cut lines bound three bands. For corner 20 and a picture 50 wide they are 0, 20, 30, 50;
  // drawn 200 wide from x 10 they land on 10, 30, 190, 210, so only the middle band stretches.
  const int fromX[] = {0, corner, picture.w - corner, picture.w};
  const int fromY[] = {0, corner, picture.h - corner, picture.h};
  const int toX[] = {to.x, to.x + corner, to.x + to.w - corner, to.x + to.w};
  const int toY[] = {to.y, to.y + corner, to.y + to.h - corner, to.y + to.h};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const SDL_Rect from{fromX[column], fromY[row], fromX[column + 1] - fromX[column],
                          fromY[row + 1] - fromY[row]};
      const SDL_Rect piece{toX[column], toY[row], toX[column + 1] - toX[column],
                           toY[row + 1] - toY[row]};
      // A corner of half the width leaves an empty middle band, which is skipped.
      if (from.w > 0 && from.h > 0 && piece.w > 0 && piece.h > 0) {
        SDL_RenderCopy(renderer_, picture.texture, &from, &piece);
      }
    }
  }
  note(to);
}

void SceneDrawer::drawTurned(const DrawItem& image, Cached* picture) {
  const Rect& rect = image.rect;
  const float cx = rect.x + rect.w / 2;
  const float cy = rect.y + rect.h / 2;
  // Counter-clockwise on a screen whose y grows downwards.
  const float radians = image.angle * static_cast<float>(M_PI) / 180;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  SDL_Vertex corners[4];
  const float dx[] = {-rect.w / 2, rect.w / 2, rect.w / 2, -rect.w / 2};
  const float dy[] = {-rect.h / 2, -rect.h / 2, rect.h / 2, rect.h / 2};
  const float u[] = {0, 1, 1, 0};
  const float v[] = {0, 0, 1, 1};
  const SDL_Color tint =
      picture != nullptr ? SDL_Color{255, 255, 255, 255}
                         : SDL_Color{image.color.r, image.color.g, image.color.b, image.color.a};
  float left = cx;
  float right = cx;
  float top = cy;
  float bottom = cy;
  for (int i = 0; i < 4; ++i) {
    // At 90 degrees c is 0 and s is 1, so in a 100×40 image the top right corner, offset (50,
    // -20), moves to (-20, -50).
    const float x = cx + dx[i] * c + dy[i] * s;
    const float y = cy - dx[i] * s + dy[i] * c;
    corners[i] = {{x, y}, tint, {u[i], v[i]}};
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  // Two triangles sharing the diagonal from corner 0 to corner 2 make up the rectangle.
  const int order[] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, picture != nullptr ? picture->texture : nullptr, corners, 4, order,
                     6);
  // Rounds outwards and adds a pixel, so the bounds hold the slanted edges: 10.2 to 20.6 becomes x
  // 10, width 12.
  note(pixels({std::floor(left), std::floor(top), std::ceil(right) - std::floor(left) + 1,
               std::ceil(bottom) - std::floor(top) + 1}));
}

void SceneDrawer::drawSlider(const DrawItem& slider) {
  const Rect& rect = slider.rect;
  // The bar is at most 16 high and centred: in a height of 40 it starts 12 down.
  const float barHeight = std::min(rect.h, 16.0f);
  const Rect bar{rect.x, rect.y + (rect.h - barHeight) / 2, rect.w, barHeight};
  fill(bar, kTrack);
  fill({bar.x, bar.y, bar.w * slider.amount, bar.h}, kAccent);
}

void SceneDrawer::drawToggle(const DrawItem& toggle) {
  const Rect& rect = toggle.rect;
  const float side = std::min({rect.w, rect.h, 40.0f});
  const Rect box{rect.x, rect.y + (rect.h - side) / 2, side, side};
  fill(box, kAccent);
  constexpr float kBorder = 3;
  // A side of 40 leaves a 34-wide inside within the gold border. When on, the inside is gold too,
  // and a 16-wide paper mark shows the state.
  fill({box.x + kBorder, box.y + kBorder, side - 2 * kBorder, side - 2 * kBorder},
       toggle.on ? kAccent : kFieldBack);
  if (toggle.on) {
    const float mark = side * 0.4f;
    fill({box.x + (side - mark) / 2, box.y + (side - mark) / 2, mark, mark}, kFieldBack);
  }
}

void SceneDrawer::drawInput(const DrawItem& field) {
  const Rect& rect = field.rect;
  const bool focused = field.on;
  fill(rect, kFieldBack);
  fill({rect.x, rect.y + rect.h - 3, rect.w, 3}, focused ? kAccent : kTrack);
  const int size = inputFontSize(rect.h);
  const bool hint = field.hint;
  Cached* ink = glyphs(field.text, size, false);
  const float top = rect.y + (rect.h - static_cast<float>(fonts_.lineHeight(size, false))) / 2;
  float caretX = rect.x + kFieldPadding;
  // A text longer than the field shows its end, where the caret is, inside the padding.
  const float room = rect.w - 2 * kFieldPadding;
  constexpr float kCaretRoom = 4;
  // Set only after the back and underline, which span the whole field. The extra 4 pixels leave
  // room for the caret, which ends 3 past the text.
  setClip(field.clip.intersect({rect.x + kFieldPadding, rect.y, room + kCaretRoom, rect.h}));
  if (ink != nullptr && static_cast<float>(ink->w) > room) {
    // In a field 200 wide at x 0 the room is 176; a text of 220 starts at 12 - 44 = -32 and so
    // ends at 188, the right padding edge.
    caretX -= static_cast<float>(ink->w) - room;
  }
  if (ink != nullptr) {
    const Color color = hint ? kFieldHint : kFieldInk;
    SDL_SetTextureColorMod(ink->texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(ink->texture, 255);
    const SDL_Rect to =
        pixels({caretX, top, static_cast<float>(ink->w), static_cast<float>(ink->h)});
    SDL_RenderCopy(renderer_, ink->texture, nullptr, &to);
    // Bounds here follow the item's clip, not the narrower padding clip, so they may exceed what
    // shows; that only makes an update redraw more.
    note(to);
    if (!hint) {
      caretX += static_cast<float>(ink->w);
    }
  }
  // The caret takes its height from the font's line, so it also appears in a field with no text to
  // draw.
  if (focused) {
    fill({caretX + 1, top, 2, static_cast<float>(fonts_.lineHeight(size, false))}, kFieldInk);
  }
}

void SceneDrawer::drawText(const DrawItem& text) {
  const Rect& rect = text.rect;
  const TextLayout layout(fonts_, Text::runs(text.text, text.color, text.fontSize), text.fontSize,
                          static_cast<int>(std::floor(rect.w)));
  // A text taller than its rectangle overhangs equally above and below: 60 in 40 starts 10 above
  // the top.
  float y = rect.y + (rect.h - static_cast<float>(layout.height())) / 2;
  // The ascent of a piece's font, 0 without one.
  const auto ascent = [this](const Text::Run& run) {
    TTF_Font* font = fonts_.font(run.size, run.bold);
    return font == nullptr ? 0 : TTF_FontAscent(font);
  };
  for (const TextLayout::Line& line : layout.lines()) {
    // Pieces of one line share its baseline: smaller type sits lower.
    int lineAscent = 0;
    // The largest ascent must be known before any piece of the line is placed.
    for (const TextLayout::Piece& piece : line.pieces) {
      lineAscent = std::max(lineAscent, ascent(piece.run));
    }
    float x = rect.x;
    if (text.alignment == Alignment::Center) {
      x += (rect.w - static_cast<float>(line.width)) / 2;
    } else if (text.alignment == Alignment::Right) {
      x += rect.w - static_cast<float>(line.width);
    }
    for (const TextLayout::Piece& piece : line.pieces) {
      Cached* ink = glyphs(piece.run.text, piece.run.size, piece.run.bold);
      // Skipping a piece does not shift the rest, since each has its own x from the layout.
      if (ink == nullptr) {
        continue;
      }
      const Color& c = piece.run.color;
      SDL_SetTextureColorMod(ink->texture, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(ink->texture, c.a);
      // With ascents of 30 and 18, the smaller piece starts 12 lower.
      const float top = y + static_cast<float>(lineAscent - ascent(piece.run));
      const SDL_Rect to = pixels({x + static_cast<float>(piece.x), top, static_cast<float>(ink->w),
                                  static_cast<float>(ink->h)});
      SDL_RenderCopy(renderer_, ink->texture, nullptr, &to);
      note(to);
    }
    y += static_cast<float>(line.height);
  }
}

}  // namespace engine
