#pragma once

// Layouts are scenes as data: JSON files in client/assets/layout.
//
//   {"objects": [OBJECT, ...]}
//   OBJECT    = {"name": "...", "active": true, "rect": [x, y, w, h],
//                "components": [COMPONENT, ...], "children": [OBJECT, ...]}
//             | {"include": "other.json"}   the objects of another layout file (relative to
//                                           this one), placed here
//   COMPONENT = {"type": "RegisteredName", "key": value, ...}
//
// Only "name" is required. "active" defaults to true; "rect" is the top-left offset from the
// parent's top-left (y down) and the size, in reference pixels of the 720×1280 screen.
// A component's other keys are its settings, read by its configure(LayoutFields&); every key
// must be read. Object references are absolute paths ("Canvas/内视/上/nickName") or start
// with "./" to be relative to the owner; they are resolved once the whole layout is built.
// Bindings are lists of "Type.operation(argument)", "Type.operation()" (the caller's value is
// passed, such as an input's text) or {"call": "Type.operation(argument)", "target": "path"};
// an argument may be written in double quotes.
//
// A layout with an unknown component type or operation, a reference to no object, an unread
// key, a value of the wrong type, malformed JSON or a missing or circular include attaches
// nothing; the error names the file, the object path and the key.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class ComponentRegistry;
class GameObject;

class LayoutLoader {
 public:
  struct Result {
    bool ok = false;
    // Every error found, one per line.
    std::string error;
  };

  explicit LayoutLoader(const ComponentRegistry& registry);
  LayoutLoader(const LayoutLoader&) = delete;
  LayoutLoader& operator=(const LayoutLoader&) = delete;
  ~LayoutLoader();

  // Builds the whole layout detached, then attaches its objects under parent (the scene's
  // root for a scene), so creation and activation hooks run as for a scene loaded active and
  // every object of the layout already exists when the first hook runs.
  Result load(const std::filesystem::path& file, GameObject& parent);

  // For LayoutFields, while a component reads its settings.
  const ComponentRegistry& registry() const { return registry_; }
  // Records an error about an object of the file being built.
  void fail(const GameObject& object, const std::string& message);
  // Resolves path once the layout is built and hands the object to assign; a path that
  // names no object is an error described by what (the component and key).
  void reference(GameObject& owner, std::string what, std::string path,
                 std::function<void(GameObject*)> assign);

 private:
  struct Reference;

  void buildFile(const std::filesystem::path& file, GameObject* parent);
  void buildObjects(const nlohmann::json& list, GameObject* parent);
  void buildObject(const nlohmann::json& entry, GameObject* parent);
  void buildComponents(const nlohmann::json& list, GameObject& object);
  void failAt(const std::string& where, const std::string& message);
  GameObject* findBuilt(GameObject& owner, const std::string& path) const;
  void resolveReferences();
  void reset();

  const ComponentRegistry& registry_;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> tops_;
  std::vector<std::filesystem::path> files_;  // the include chain; back() is being built
  std::vector<Reference> references_;
  std::vector<std::string> errors_;
};

}  // namespace engine
