/*
 * Keeps a table from type names to a factory, a finder and named operations, and uses it to create
 * components and to run the operations bound to widgets. A type must be added before its
 * operations or finder. A call goes through invoke, which looks up the operation, lets resolve
 * pick the instance and then runs the stored function on it.
 */
#include "platform/ComponentRegistry.h"

#include <cassert>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/antitamper/SpeedCheck.h"
#include "platform/widgets/Widgets.h"

namespace engine {

ComponentRegistry::ComponentRegistry() {
  Widgets::registerAll(*this);
  add<SpeedCheck>("SpeedCheck");
}

// Built on the first call, with the engine's own types already in it.
ComponentRegistry& ComponentRegistry::shared() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::addType(std::string name, std::type_index type, Factory factory) {
  // Replacing a type keeps operations bound to the old one; these report false at a call if the
  // new component is not of their type.
  auto found = types_.find(name);
  if (found == types_.end()) {
    types_.emplace(std::move(name), Entry{type, std::move(factory), {}, {}});
    return;
  }
  // Registering a name again replaces the type but keeps its operations and finder.
  found->second.type = type;
  found->second.factory = std::move(factory);
}

void ComponentRegistry::addOperation(std::string_view typeName, std::string operation,
                                     Operation run) {
  auto found = types_.find(typeName);
  // A debug build stops here; with assertions off, the operation is dropped without a message.
  assert(found != types_.end() && "register the type before its operations");
  if (found != types_.end()) {
    found->second.operations[std::move(operation)] = std::move(run);
  }
}

void ComponentRegistry::setFinder(std::string_view typeName, Finder finder) {
  auto found = types_.find(typeName);
  assert(found != types_.end() && "register the type before its finder");
  if (found != types_.end()) {
    found->second.finder = std::move(finder);
  }
}

bool ComponentRegistry::hasType(std::string_view name) const {
  return types_.contains(name);
}

bool ComponentRegistry::hasOperation(std::string_view typeName, std::string_view operation) const {
  auto found = types_.find(typeName);
  return found != types_.end() && found->second.operations.contains(operation);
}

std::unique_ptr<Component> ComponentRegistry::create(std::string_view name) const {
  auto found = types_.find(name);
  return found == types_.end() ? nullptr : found->second.factory();
}

Component* ComponentRegistry::componentOf(const GameObject& object,
                                          std::string_view typeName) const {
  auto found = types_.find(typeName);
  if (found == types_.end()) {
    return nullptr;
  }
  for (const auto& c : object.components()) {
    // Compares the exact dynamic type, so a component of a class derived from the registered one
    // is not found.
    if (std::type_index(typeid(*c)) == found->second.type) {
      return c.get();
    }
  }
  return nullptr;
}

Component* ComponentRegistry::resolve(std::string_view typeName, GameObject* target,
                                      GameObject& source) const {
  auto found = types_.find(typeName);
  if (found == types_.end()) {
    return nullptr;
  }
  // A binding that names its target means that object and no other.
  if (target != nullptr) {
    return componentOf(*target, typeName);
  }
  // Starts at the source itself and climbs; unlike the scene search below, it also accepts
  // inactive objects.
  for (GameObject* object = &source; object != nullptr; object = object->parent()) {
    if (Component* c = componentOf(*object, typeName)) {
      return c;
    }
  }
  if (Scene* scene = source.scene()) {
    Component* first = nullptr;
    // The visit is not cut short; once a match is stored, the test for first skips the remaining
    // objects.
    scene->root().visit([&](GameObject& object) {
      if (first == nullptr && object.activeInHierarchy()) {
        first = componentOf(object, typeName);
      }
    });
    if (first != nullptr) {
      return first;
    }
  }
  return found->second.finder ? found->second.finder() : nullptr;
}

bool ComponentRegistry::invoke(std::string_view typeName, std::string_view operation,
                               const std::string& argument, GameObject* target,
                               GameObject& source) const {
  auto found = types_.find(typeName);
  if (found == types_.end()) {
    return false;
  }
  auto op = found->second.operations.find(operation);
  if (op == found->second.operations.end()) {
    return false;
  }
  Component* component = resolve(typeName, target, source);
  if (component == nullptr) {
    return false;
  }
  // False here means the instance was of the wrong type. A refused flag text still gives true,
  // although the method did not run.
  return op->second(*component, argument);
}

// Only the exact lower-case words count: "True", "1" and an empty text are logged and give
// nothing.
std::optional<bool> ComponentRegistry::flagOf(const std::string& text,
                                              const std::string& operation) {
  if (text != "true" && text != "false") {
    Log::error(operation + " takes \"true\" or \"false\", not \"" + text + "\"");
    return std::nullopt;
  }
  return text == "true";
}

}  // namespace engine
