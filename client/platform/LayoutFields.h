#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Color.h"
#include "platform/Vector2.h"

namespace engine {

class GameObject;
class LayoutLoader;

// The settings of one component in a layout, as the component's configure() reads them.
// A missing key gives the fallback; a key of the wrong type, a path that names no object, a
// binding to an unknown operation, and a key that the component never read are load errors
// that name the layout file and the object.
class LayoutFields {
 public:
  LayoutFields(const nlohmann::json& settings, GameObject& owner, LayoutLoader& loader);

  bool has(std::string_view key) const;
  std::string text(std::string_view key, const std::string& fallback = "");
  float number(std::string_view key, float fallback = 0);
  int integer(std::string_view key, int fallback = 0);
  bool boolean(std::string_view key, bool fallback = false);
  // [x, y]
  Vector2 vector2(std::string_view key, Vector2 fallback = {});
  // [r, g, b] or [r, g, b, a], 0..255
  Color color(std::string_view key, Color fallback = {});
  // {"name": [r, g, b], …}
  std::vector<std::pair<std::string, Color>> namedColors(std::string_view key);
  std::vector<std::string> texts(std::string_view key);
  // An object named by absolute path (or relative to the owner when it starts with "./").
  // The reference is resolved once the whole layout is built.
  void object(std::string_view key, std::function<void(GameObject*)> assign);
  // Bindings such as "roleCheck.add(jlg)", "uiControl.jumpPage(主页)" or
  // {"call": "Text.setText()", "target": "./label"}: each becomes one callable that runs the
  // operation on its component with the binding's own argument, or with the value passed in
  // (an input's text) when the binding gives none. The target is looked up at each call.
  std::vector<std::function<void(const std::string& value)>> bindings(std::string_view key);

  GameObject& owner() { return owner_; }
  // Records a load error for this component.
  void fail(const std::string& message);
  // Keys present in the settings that no accessor asked for.
  std::vector<std::string> unreadKeys() const;

 private:
  const nlohmann::json* find(std::string_view key);
  // "Type: key \"name\"", for errors reported after the layout is built.
  std::string describe(std::string_view key) const;
  std::string typePrefix() const;
  void failKey(std::string_view key, const std::string& message);
  // The value under the key as `convert` makes it; the fallback when the key is absent, and a
  // load error (with the fallback) when `valid` rejects the value.
  template <class T, class Valid, class Convert>
  T read(std::string_view key, T fallback, const char* expected, Valid valid, Convert convert);

  const nlohmann::json& settings_;
  GameObject& owner_;
  LayoutLoader& loader_;
  std::set<std::string, std::less<>> read_;
};

}  // namespace engine
