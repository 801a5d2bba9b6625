#pragma once

#include <map>
#include <string>
#include <utility>

struct _TTF_Font;

namespace engine {

// The fonts of one TrueType file, opened once per size and weight. An unreadable file gives no
// fonts, and then nothing is measured or drawn as text.
class FontCache {
 public:
  static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  explicit FontCache(std::string file = kDefaultFont);
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;
  ~FontCache();

  const std::string& file() const { return file_; }
  // The font at a pixel size (clamped to at least 1), or none when the file cannot be read.
  _TTF_Font* font(int size, bool bold);
  // The width in pixels of a UTF-8 text in that font; 0 without a font.
  int width(const std::string& text, int size, bool bold);
  // The distance from one line's top to the next's.
  int lineHeight(int size, bool bold);

 private:
  std::string file_;
  bool initialised_ = false;
  std::map<std::pair<int, bool>, _TTF_Font*> fonts_;
};

}  // namespace engine
