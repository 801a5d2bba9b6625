/*
 * Places objects on screen in one recursive walk over the active tree that carries a shift and a
 * clip downwards by value, so siblings never see each other's changes. walkObject places an object
 * from its own position, while walkPlaced visits it and descends; children of a world view enter
 * walkPlaced directly with a projected rectangle. The two point queries are visitors over this
 * walk that keep overwriting their result, so the last match in drawing order wins.
 */
#include "platform/ScreenPlacement.h"

#include <algorithm>

#include "platform/Scene.h"
#include "platform/widgets/ScrollRect.h"
#include "platform/widgets/WorldView.h"

namespace engine {

namespace {

void walkObject(GameObject& object, Vector2 shift, const ScreenPlacement::Rect& clip,
                const ScreenPlacement::Visitor& visit);

// Visits an object already placed at rect, then its subtree; shift turns a descendant's
// position into reference pixels.
void walkPlaced(GameObject& object, const ScreenPlacement::Rect& rect, Vector2 shift,
                const ScreenPlacement::Rect& clip, const ScreenPlacement::Visitor& visit) {
  visit(object, rect, clip);
  ScreenPlacement::Rect inner = clip;
  if (const auto* scroll = object.getComponent<ScrollRect>()) {
    // The view itself was visited with the outer clip; only its descendants are cut to its
    // rectangle.
    inner = clip.intersect(rect);
    // Position 1 shows the top and 0 the bottom: with a range of 600, position 0.25 moves the
    // contents up by 450.
    shift.y -= ScreenPlacement::scrollRange(object) * (1 - scroll->verticalNormalizedPosition);
  }
  if (const auto* world = object.getComponent<WorldView>()) {
    // The camera maps world points onto the reference screen itself, as it does for taps, so
    // no ancestor's shift applies to a world child; without a camera nothing of it is seen.
    for (GameObject* child : object.children()) {
      if (!child->activeSelf()) {
        continue;
      }
      const Vector3 p = child->position();
      const auto centre = world->toScreen(p);
      if (!centre) {
        return;
      }
      const Vector2 size = child->size();
      const ScreenPlacement::Rect placed{centre->x - size.x / 2, centre->y - size.y / 2, size.x,
                                         size.y};
      // Descendants keep their unscaled offset from the child: a child at (100, 200) placed at
      // (340, 620) gives shift (240, 420), so a descendant at (110, 205) lands at (350, 625).
      walkPlaced(*child, placed, {placed.x - p.x, placed.y - p.y}, inner, visit);
    }
    // The children are already walked; falling through would visit them again, unprojected.
    return;
  }
  for (GameObject* child : object.children()) {
    walkObject(*child, shift, inner, visit);
  }
}

void walkObject(GameObject& object, Vector2 shift, const ScreenPlacement::Rect& clip,
                const ScreenPlacement::Visitor& visit) {
  if (!object.activeSelf()) {
    return;
  }
  const Vector3 p = object.position();
  walkPlaced(object, {p.x + shift.x, p.y + shift.y, object.size().x, object.size().y}, shift, clip,
             visit);
}

bool isHitTarget(const GameObject& object) {
  return std::any_of(object.components().begin(), object.components().end(),
                     [](const auto& c) { return c->hitTarget(); });
}

bool isInside(const GameObject& object, const GameObject& ancestor) {
  for (const GameObject* o = object.parent(); o != nullptr; o = o->parent()) {
    if (o == &ancestor) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Disjoint rectangles give zero size rather than a negative one: spans 0 to 100 and 150 to 250
// give x 150, width 0, which contains no point.
ScreenPlacement::Rect ScreenPlacement::Rect::intersect(const Rect& other) const {
  const float left = std::max(x, other.x);
  const float top = std::max(y, other.y);
  const float right = std::min(x + w, other.x + other.w);
  const float bottom = std::min(y + h, other.y + other.h);
  return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

void ScreenPlacement::walk(const Scene& scene, const Visitor& visit) {
  for (GameObject* top : scene.root().children()) {
    walkObject(*top, {}, kEverywhere, visit);
  }
}

GameObject* ScreenPlacement::controlAt(const Scene& scene, Vector2 point) {
  GameObject* hit = nullptr;
  walk(scene, [&](GameObject& object, const Rect& rect, const Rect& clip) {
    if (isHitTarget(object) && rect.contains(point) && clip.contains(point)) {
      hit = &object;  // later in tree order is drawn on top
    }
  });
  return hit;
}

ScrollRect* ScreenPlacement::scrollViewAt(const Scene& scene, Vector2 point) {
  ScrollRect* hit = nullptr;
  walk(scene, [&](GameObject& object, const Rect& rect, const Rect& clip) {
    if (!rect.contains(point) || !clip.contains(point)) {
      return;
    }
    if (auto* scroll = object.getComponent<ScrollRect>()) {
      // A nested scroll view comes later in the walk and so replaces the outer one. Hit targets
      // inside the view leave it in place, so a drag begun on a button in a list still scrolls.
      hit = scroll;
    } else if (hit != nullptr && !isInside(object, *hit->gameObject()) && isHitTarget(object)) {
      // Something drawn over the scroll view, such as a dialog, takes the drag.
      hit = nullptr;
    }
  });
  return hit;
}

float ScreenPlacement::scrollRange(const GameObject& scrollView) {
  const GameObject* content = scrollView.child(0);
  if (content == nullptr) {
    return 0;
  }
  // Content at local y 20 and 1000 high in a view 400 high gives 620.
  return std::max(0.0f, content->localPosition().y + content->size().y - scrollView.size().y);
}

}  // namespace engine
