#pragma once

#include <set>
#include <string>

namespace engine {
class GameObject;
class OffscreenRenderer;
class Scene;
}  // namespace engine

// What is wrong on a screen as the player sees it, object by object, each problem beginning
// with the object's path: a text that needs more room than its box, a text that wraps inside a
// one-line cell, a text that does not stand out from what is drawn behind it (a WCAG contrast
// under 4.5:1), and a control smaller than a finger. What is behind a text is read from the
// screen drawn without its texts, so whatever covers a text counts too: a banner over a title
// makes the title unreadable. Texts under a dialog's backdrop are not read: they are hidden.
class LayoutCheck {
 public:
  explicit LayoutCheck(engine::OffscreenRenderer& renderer) : renderer_(renderer) {}

  // Draws the scene and adds the problems of every object drawn under within (itself
  // included).
  void check(const engine::Scene& scene, const engine::GameObject& within,
             std::set<std::string>& problems);

 private:
  engine::OffscreenRenderer& renderer_;
};
