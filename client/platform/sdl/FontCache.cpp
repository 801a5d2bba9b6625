/*
 * Opens one font file at each size and weight asked for, keeps the result until destruction, and
 * measures text through the same lookup. If TTF_Init fails, lookups give null, widths are 0 and
 * line heights fall back to the size.
 */
#include "platform/sdl/FontCache.h"

#include <algorithm>

#include <SDL2/SDL_ttf.h>

#include "platform/Log.h"

namespace engine {

FontCache::FontCache(std::string file) : file_(std::move(file)) {
  initialised_ = TTF_Init() == 0;
  if (!initialised_) {
    Log::error(std::string("fonts: ") + TTF_GetError());
  }
}

FontCache::~FontCache() {
  // Fonts have to be closed before TTF_Quit; null entries are left by failed opens.
  for (auto& [key, font] : fonts_) {
    if (font != nullptr) {
      TTF_CloseFont(font);
    }
  }
  if (initialised_) {
    TTF_Quit();
  }
}

TTF_Font* FontCache::font(int size, bool bold) {
  if (!initialised_) {
    return nullptr;
  }
  // Clamping before the lookup lets sizes 0 and -5 share the entry of size 1.
  size = std::max(size, 1);
  const auto found = fonts_.find({size, bold});
  if (found != fonts_.end()) {
    return found->second;
  }
  TTF_Font* opened = TTF_OpenFont(file_.c_str(), size);
  if (opened == nullptr) {
    // Said once per size; the failed open is remembered so it is not retried every frame.
    Log::error("fonts: cannot open " + file_ + ": " + TTF_GetError());
  } else if (bold) {
    TTF_SetFontStyle(opened, TTF_STYLE_BOLD);
  }
  fonts_[{size, bold}] = opened;
  return opened;
}

int FontCache::width(const std::string& text, int size, bool bold) {
  TTF_Font* f = font(size, bold);
  int w = 0;
  int h = 0;
  if (f == nullptr || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) {
    return 0;
  }
  return w;
}

int FontCache::lineHeight(int size, bool bold) {
  TTF_Font* f = font(size, bold);
  return f == nullptr ? std::max(size, 1) : TTF_FontLineSkip(f);
}

}  // namespace engine
