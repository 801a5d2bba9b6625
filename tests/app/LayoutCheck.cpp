/*
 * Measures a drawn scene for texts that do not fit, texts that do not stand out and controls that
 * are too small. LayoutCheck::check draws the backdrop, records the placed objects in walk order,
 * then passes those under the wanted root to ScreenCheck. ScreenCheck lays texts out with the
 * renderer's own fonts and adds to two sets of the caller: room for sizes, contrast for
 * legibility. The recording must be complete before the first object is judged, because whether a
 * text is hidden depends on objects recorded after it.
 */
#include "LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ContrastReader.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ScreenPlacement.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SceneDrawer.h"
#include "platform/sdl/TextLayout.h"
#include "platform/widgets/GridLayoutGroup.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Text.h"

namespace {

using engine::GameObject;
using Rect = engine::ScreenPlacement::Rect;

// The smallest control a finger hits reliably, in reference pixels.
constexpr float kMinimumControl = 44;
// The least contrast of a text against what lies behind it (WCAG AA for body text).
constexpr double kMinimumContrast = 4.5;

// Climbs the parent chain from the object itself, so within counts as inside itself.
bool inside(const GameObject& object, const GameObject& within) {
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (o == &within) {
      return true;
    }
  }
  return false;
}

// A cell of a list or grid (any object under a child of a grid) holds one value per typed line.
bool inGridCell(const GameObject& object) {
  // Looks at parents only, so the grid object itself is not a cell of its own, while a text nested
  // deeper in a row is.
  for (const GameObject* o = &object; o->parent() != nullptr; o = o->parent()) {
    if (o->parent()->getComponent<engine::GridLayoutGroup>() != nullptr) {
      return true;
    }
  }
  return false;
}

std::string quoted(const std::string& markup) {
  return "\"" + engine::Text::plainText(markup) + "\"";
}

// Cuts the fraction off instead of rounding, so a control 43.9 wide is reported as 43 and not as a
// puzzling 44.
std::string whole(float value) {
  return std::to_string(static_cast<int>(value));
}

// Holds references only: the fonts, the contrast reader and the problem sets must outlive it.
class ScreenCheck {
 public:
  ScreenCheck(engine::FontCache& fonts, const ContrastReader& contrast,
              LayoutCheck::Problems& problems)
      : fonts_(fonts), contrast_(contrast), problems_(problems) {}

  // seen tells whether the object is in sight, not under a dialog drawn over it.
  void object(GameObject& object, const Rect& rect, const Rect& clip, bool seen) {
    if (const auto* text = object.getComponent<engine::Text>()) {
      this->text(object, *text, rect, clip, seen);
    }
    if (const auto* field = object.getComponent<engine::InputField>()) {
      const int fontSize = engine::SceneDrawer::inputFontSize(rect.h);
      // The padding is taken off both sides, and only what remains can hold the placeholder.
      const int room = static_cast<int>(rect.w) - 2 * engine::SceneDrawer::kFieldPadding;
      if (fonts_.width(field->placeholder, fontSize, false) > room) {
        add(object, "the placeholder is wider than the field");
      }
    }
    for (const auto& component : object.components()) {
      // One short side is enough: 43×88 is reported, while exactly 44×44 passes.
      if (component->interactive() && (rect.w < kMinimumControl || rect.h < kMinimumControl)) {
        add(object,
            "a control of " + whole(rect.w) + "×" + whole(rect.h) + " is smaller than 44×44");
        // One report per object, even if several of its components are interactive.
        break;
      }
    }
  }

 private:
  void add(const GameObject& object, const std::string& problem) {
    problems_.room.insert(object.path() + ": " + problem);
  }

  void text(const GameObject& object, const engine::Text& text, const Rect& rect, const Rect& clip,
            bool seen) {
    if (engine::Text::plainText(text.text()).empty()) {
      return;
    }
    const auto runs = engine::Text::runs(text.shown(), text.color, text.fontSize);
    // Laid out as the drawer lays it out: at the box's width, rounded down.
    const int width = static_cast<int>(std::floor(rect.w));
    const engine::TextLayout layout(fonts_, runs, text.fontSize, width);
    // Line breaks in the text are intended, so "a\nb" starts at 2 and only a third line counts as
    // wrapping.
    std::size_t typedLines = 1;
    for (const auto& run : runs) {
      typedLines += static_cast<std::size_t>(std::count(run.text.begin(), run.text.end(), '\n'));
    }
    // With a line height of 30, a box 59 high is a one-line box and one 60 high is not.
    const bool oneLineBox =
        rect.h < 2.0f * static_cast<float>(fonts_.lineHeight(text.fontSize, false));
    // Wrapping is tested before size, so a text gets at most one room problem. In a grid cell it
    // is reported even where the box has height for more lines; elsewhere a taller box may wrap
    // its text as long as it fits.
    if (layout.lines().size() > typedLines && (oneLineBox || inGridCell(object))) {
      add(object, "the text " + quoted(text.text()) + " wraps into " +
                      std::to_string(layout.lines().size()) + " lines in a one-line cell " +
                      whole(rect.w) + " wide");
    } else if (!layout.fits(width, static_cast<int>(rect.h))) {
      add(object, "the text " + quoted(text.text()) + " needs " + std::to_string(layout.width()) +
                      "×" + std::to_string(layout.height()) + " but has " + whole(rect.w) + "×" +
                      whole(rect.h));
    }
    if (seen) {
      readable(object, layout, text, rect, clip);
    }
  }

  // Each piece of each line against the pixels of its own line box, where the drawer puts it.
  void readable(const GameObject& object, const engine::TextLayout& layout,
                const engine::Text& text, const Rect& rect, const Rect& clip) {
    // 21 is the highest ratio WCAG contrast can reach, so a text whose pieces are all skipped is
    // never reported.
    double worst = 21;
    std::string worstPiece;
    engine::Color worstColour;
    // Centres the whole block; a layout of 60 in a box of 40 starts 10 above the box.
    float y = rect.y + (rect.h - static_cast<float>(layout.height())) / 2;
    for (const engine::TextLayout::Line& line : layout.lines()) {
      float x = rect.x;
      if (text.alignment == engine::Alignment::Center) {
        x += (rect.w - static_cast<float>(line.width)) / 2;
      } else if (text.alignment == engine::Alignment::Right) {
        x += rect.w - static_cast<float>(line.width);
      }
      for (const engine::TextLayout::Piece& piece : line.pieces) {
        if (piece.run.text.find_first_not_of(" \t\n") == std::string::npos) {
          continue;
        }
        // Only the part left after clipping is judged, as pixels outside the clip show nothing of
        // the text.
        const Rect box = Rect{x + static_cast<float>(piece.x), y, static_cast<float>(piece.width),
                              static_cast<float>(line.height)}
                             .intersect(clip);
        if (box.w <= 0 || box.h <= 0) {
          continue;
        }
        // Uses the run's own colour, so a dark run inside a pale text is judged by itself.
        const double ratio = contrast_.worstRatio(piece.run.color, box);
        if (ratio < worst) {
          worst = ratio;
          worstPiece = piece.run.text;
          worstColour = piece.run.color;
        }
      }
      // Runs for blank lines too, since the skips above leave only the inner loop; otherwise later
      // lines would be measured too high.
      y += static_cast<float>(line.height);
    }
    if (worst < kMinimumContrast) {
      char figure[16];
      std::snprintf(figure, sizeof figure, "%.2f", worst);
      problems_.contrast.insert(
          object.path() + ": the text \"" + worstPiece + "\" in " + std::to_string(worstColour.r) +
          "," + std::to_string(worstColour.g) + "," + std::to_string(worstColour.b) + "," +
          std::to_string(worstColour.a) + " has a contrast of " + figure +
          ":1 against what is drawn behind it (needs 4.5:1)");
    }
  }

  engine::FontCache& fonts_;
  const ContrastReader& contrast_;
  LayoutCheck::Problems& problems_;
};

}  // namespace

void LayoutCheck::check(const engine::Scene& scene, const GameObject& within, Problems& problems) {
  std::string error;
  const engine::OffscreenRenderer::Surface backdrop = renderer_.backdrop(scene, error);
  // A failed drawing is added as a problem, so that it cannot pass for a clean screen.
  if (!backdrop) {
    problems.room.insert(within.path() + ": cannot be drawn: " + error);
    return;
  }
  struct Drawn {
    GameObject* object;
    Rect rect;
    Rect clip;
  };
  // Takes in the whole scene, not just what is under within, because a dialog elsewhere can cover
  // a text there.
  std::vector<Drawn> drawn;
  engine::ScreenPlacement::walk(scene, [&](GameObject& object, const Rect& rect, const Rect& clip) {
    drawn.push_back({&object, rect, clip});
  });
  // A dialog's backdrop (an image that takes the taps) hides what was drawn before it where it
  // lies: those texts are not there to be read.
  const auto covered = [&drawn](std::size_t k) {
    const Rect& r = drawn[k].rect;
    // The centre alone decides: a 200×40 text at 0,100 is hidden if a later tap-blocking image
    // contains 100,120, and an image over just one end does not hide it.
    const engine::Vector2 middle{r.x + r.w / 2, r.y + r.h / 2};
    // Starting at k + 1 keeps an object's own image from hiding it.
    for (std::size_t later = k + 1; later < drawn.size(); ++later) {
      const auto* image = drawn[later].object->getComponent<engine::Image>();
      if (image != nullptr && image->blocksTaps && drawn[later].rect.contains(middle)) {
        return true;
      }
    }
    return false;
  };
  const ContrastReader contrast(*backdrop);
  ScreenCheck screen(renderer_.fonts(), contrast, problems);
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    // Filters only what is judged; covered still searches every recorded object.
    if (inside(*drawn[k].object, within)) {
      screen.object(*drawn[k].object, drawn[k].rect, drawn[k].clip, !covered(k));
    }
  }
}
