/*
 * Builds a tree of game objects from a JSON layout file and attaches it to a parent only when no
 * error was recorded. load() runs the phases in order: buildFile(), buildObjects(), buildObject()
 * and buildComponents() recurse through the document while the tree is still detached, then
 * resolveReferences() connects components to objects, then the top objects are attached and
 * activated. The phases share tops_, files_, references_ and errors_, which reset() empties before
 * and after a load. Most problems are recorded and building goes on, so one load can report
 * several.
 */
#include "platform/LayoutLoader.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Files.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Scene.h"

namespace engine {

using nlohmann::json;

// An object lookup postponed until the tree is complete. The owner is a plain pointer that stays
// valid because tops_ holds the detached tree until after the references are resolved. The file is
// a copy, since files_ has been unwound by the time an error can be reported.
struct LayoutLoader::Reference {
  GameObject* owner;
  std::filesystem::path file;
  std::string what;
  std::string path;
  std::function<void(GameObject*)> assign;
};

namespace {

constexpr std::string_view kRelative = "./";

std::string inQuotes(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The keys of a JSON object that are not in allowed, for the "unknown key" errors.
std::vector<std::string> unknownKeys(const json& object,
                                     std::initializer_list<std::string_view> allowed) {
  std::vector<std::string> unknown;
  for (const auto& [key, value] : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      unknown.push_back(key);
    }
  }
  return unknown;
}

}  // namespace

// The registry is kept by reference, so it must outlive the loader.
LayoutLoader::LayoutLoader(const ComponentRegistry& registry) : registry_(registry) {}

// Defined here because the vector of Reference can only be destroyed where that struct is
// complete; the header merely declares it.
LayoutLoader::~LayoutLoader() = default;

LayoutLoader::Result LayoutLoader::load(const std::filesystem::path& file, GameObject& parent) {
  reset();
  parent_ = &parent;
  try {
    buildFile(file, nullptr);
    // After a build error the tree may lack objects, so resolving would add misleading errors
    // about paths that name them.
    if (errors_.empty()) {
      resolveReferences();
    }
  } catch (const std::exception& e) {
    // An exception can leave files_ partly unwound; the reset() below clears it, and the message
    // names the file that load() was given.
    errors_.push_back(file.string() + ": " + e.what());
  }
  Result result;
  result.ok = errors_.empty();
  for (const std::string& error : errors_) {
    result.error += (result.error.empty() ? "" : "\n") + error;
  }
  if (result.ok) {
    // Attach everything inactive first so that no hook runs before the whole layout is in
    // the scene, then activate what the layout has active.
    std::vector<std::pair<GameObject*, bool>> attached;
    // The layout's own active flag is saved before it is overwritten, because the loop below needs
    // it once every top object has its place.
    for (auto& top : tops_) {
      const bool active = top->activeSelf();
      top->setActive(false);
      attached.emplace_back(&parent.addChild(std::move(top)), active);
    }
    tops_.clear();
    for (auto [object, active] : attached) {
      object->setActive(active);
    }
  }
  // On failure this destroys the detached tree, which is how a faulty layout leaves the parent
  // untouched. The errors were copied into the result before.
  reset();
  return result;
}

void LayoutLoader::reset() {
  parent_ = nullptr;
  tops_.clear();
  files_.clear();
  references_.clear();
  errors_.clear();
}

// Prefixes the message with the innermost file being built and, if given, the place in it, such as
// "ui/a.json: Canvas/label: unknown key \"x\"". With files_ empty, as when the first file cannot
// be read, the file part is left out.
void LayoutLoader::failAt(const std::string& where, const std::string& message) {
  std::string error = files_.empty() ? std::string() : files_.back().string() + ": ";
  error += where.empty() ? message : where + ": " + message;
  errors_.push_back(std::move(error));
}

void LayoutLoader::fail(const GameObject& object, const std::string& message) {
  failAt(object.path(), message);
}

void LayoutLoader::reference(GameObject& owner, std::string what, std::string path,
                             std::function<void(GameObject*)> assign) {
  const auto file = files_.empty() ? std::filesystem::path() : files_.back();
  references_.push_back(
      Reference{&owner, file, std::move(what), std::move(path), std::move(assign)});
}

void LayoutLoader::buildFile(const std::filesystem::path& file, GameObject* parent) {
  // The first file's own errors need no place; an include's name the object it stands in.
  const std::string where = parent != nullptr ? parent->path() : files_.empty() ? "" : "(top)";
  // Normalizing makes different spellings of a path compare equal: "ui/../ui/a.json" becomes
  // "ui/a.json". Only the current include chain is searched, so including one file twice side by
  // side is allowed, while a file that reaches itself again is an error.
  const auto normal = file.lexically_normal();
  if (std::find(files_.begin(), files_.end(), normal) != files_.end()) {
    failAt(where, "include " + inQuotes(normal.string()) + " includes itself");
    return;
  }
  const auto text = Files::readText(normal);
  if (!text) {
    failAt(where, "cannot read layout " + inQuotes(normal.string()));
    return;
  }
  // Pushed only after the two checks above, so a circular or unreadable include is reported
  // against the file that contains the include. From here on there is no early return, which keeps
  // this push paired with the pop at the end.
  files_.push_back(normal);
  json document;
  bool parsed = true;
  try {
    document = json::parse(*text);
  } catch (const json::parse_error& e) {
    failAt("", std::string("malformed JSON: ") + e.what());
    parsed = false;
  }
  if (parsed && (!document.is_object() || !document.contains("objects"))) {
    failAt("", "expected an object with the key \"objects\"");
  } else if (parsed) {
    for (const std::string& key : unknownKeys(document, {"objects"})) {
      failAt("", "unknown key " + inQuotes(key));
    }
    buildObjects(document["objects"], parent);
  }
  files_.pop_back();
}

void LayoutLoader::buildObjects(const json& list, GameObject* parent) {
  if (!list.is_array()) {
    failAt(parent != nullptr ? parent->path() : "(top)", "expected a list of objects");
    return;
  }
  for (const json& entry : list) {
    buildObject(entry, parent);
  }
}

void LayoutLoader::buildObject(const json& entry, GameObject* parent) {
  const std::string parentPath = parent != nullptr ? parent->path() : "(top)";
  // An include adds no object of its own: the other file's objects are built under the same
  // parent. It is tested before "name", so an entry with both keys is treated as an include and
  // its "name" is reported as unknown.
  if (entry.is_object() && entry.contains("include")) {
    for (const std::string& key : unknownKeys(entry, {"include"})) {
      failAt(parentPath, "include: unknown key " + inQuotes(key));
    }
    if (!entry["include"].is_string()) {
      failAt(parentPath, "include: expected a file name");
      return;
    }
    // The name is taken relative to the including file's directory: "parts/bar.json" inside
    // "ui/main.json" gives "ui/parts/bar.json".
    buildFile(files_.back().parent_path() / entry["include"].get<std::string>(), parent);
    return;
  }
  if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
    failAt(parentPath, "expected an object with a \"name\"");
    return;
  }
  auto created = std::make_unique<GameObject>(entry["name"].get<std::string>());
  // With a parent, the new object is handed over at once, so that its path in error messages
  // includes its ancestors. Without one, the reference is taken before the pointer moves into
  // tops_; it stays valid because only the pointer moves, not the object.
  GameObject& object = parent != nullptr ? parent->addChild(std::move(created)) : *created;
  if (parent == nullptr) {
    tops_.push_back(std::move(created));
  }
  for (const std::string& key :
       unknownKeys(entry, {"name", "active", "rect", "components", "children"})) {
    fail(object, "unknown key " + inQuotes(key));
  }
  if (entry.contains("active")) {
    if (entry["active"].is_boolean()) {
      object.setActive(entry["active"].get<bool>());
    } else {
      fail(object, "active: expected true or false");
    }
  }
  if (entry.contains("rect")) {
    const json& rect = entry["rect"];
    if (rect.is_array() && rect.size() == 4 &&
        std::all_of(rect.begin(), rect.end(), [](const json& v) { return v.is_number(); })) {
      object.setLocalPosition({rect[0].get<float>(), rect[1].get<float>(), 0});
      object.setSize({rect[2].get<float>(), rect[3].get<float>()});
    } else {
      fail(object, "rect: expected [x, y, w, h]");
    }
  }
  // Components are configured before the children are built, so configure() cannot find the
  // object's children yet. This is why references are queued instead of looked up directly.
  if (entry.contains("components")) {
    buildComponents(entry["components"], object);
  }
  if (entry.contains("children")) {
    buildObjects(entry["children"], &object);
  }
}

void LayoutLoader::buildComponents(const json& list, GameObject& object) {
  if (!list.is_array()) {
    fail(object, "components: expected a list");
    return;
  }
  for (const json& entry : list) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
      fail(object, "expected a component with a \"type\"");
      // Skips only this component; the remaining ones are still checked so that their errors show
      // up in the same load.
      continue;
    }
    const auto type = entry["type"].get<std::string>();
    auto created = registry_.create(type);
    if (!created) {
      fail(object, "unknown component type " + inQuotes(type));
      continue;
    }
    // The object is detached, so attaching runs no hook; bindings made by configure() can
    // then tell when their object is gone.
    Component& component = object.addComponent(std::move(created));
    LayoutFields fields(entry, object, *this);
    component.configure(fields);
    // Must follow configure(), because a key counts as read only once an accessor has asked for
    // it.
    for (const std::string& key : fields.unreadKeys()) {
      fail(object, type + ": unknown key " + inQuotes(key));
    }
  }
}

// Finds an object while the layout is still detached from the scene. A "./" path is searched from
// the owner; any other path is tried against the layout's top objects first and then against the
// existing scene, so the layout's own objects win when both match.
GameObject* LayoutLoader::findBuilt(GameObject& owner, const std::string& path) const {
  if (path.starts_with(kRelative)) {
    return owner.find(std::string_view(path).substr(kRelative.size()));
  }
  // The layout's own objects will sit under parent_; the rest of the scene is already there.
  Scene* scene = parent_->scene();
  // Under the scene's root, paths carry no prefix. Under a parent at "Canvas", the prefix is
  // "Canvas/": for "Canvas/box/label" the rest is "box/label", the top name is "box", and "label"
  // is searched inside it.
  std::string prefix;
  if (scene == nullptr || parent_ != &scene->root()) {
    prefix = parent_->path() + "/";
  }
  if (path.starts_with(prefix)) {
    const std::string_view rest = std::string_view(path).substr(prefix.size());
    const auto top = rest.substr(0, rest.find('/'));
    for (const auto& object : tops_) {
      if (object->name() == top) {
        // The min() keeps substr() in range when the path ends at the top object: for "box" the
        // offset would be 4 in a text of length 3. When nothing is found, the loop goes on, since
        // another top object may have the same name.
        if (GameObject* found = object->find(rest.substr(std::min(rest.size(), top.size() + 1)))) {
          return found;
        }
      }
    }
  }
  return scene != nullptr ? scene->find(path) : nullptr;
}

void LayoutLoader::resolveReferences() {
  for (Reference& ref : references_) {
    GameObject* found = findBuilt(*ref.owner, ref.path);
    if (found == nullptr) {
      // Written straight to errors_, because files_ is empty by now and failAt() could not name
      // the file.
      errors_.push_back(ref.file.string() + ": " + ref.owner->path() + ": " + ref.what +
                        ": no object at " + inQuotes(ref.path));
    } else {
      ref.assign(found);
    }
  }
}

}  // namespace engine
