#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Component;
class GameObject;

// Component types by the names layouts use, with the operations that buttons, toggles and
// inputs can be bound to. The engine's widgets are registered by the constructor; the game
// registers its controllers at start-up.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  using Operation = std::function<void(Component&, const std::string& argument)>;
  // Finds the live instance of a type that exists once (find-or-create).
  using Finder = std::function<Component*()>;

  ComponentRegistry();
  static ComponentRegistry& shared();

  template <class T>
  void add(std::string name) {
    addType(std::move(name), typeid(T), [] { return std::make_unique<T>(); });
  }
  void addType(std::string name, std::type_index type, Factory factory);
  void addOperation(std::string_view typeName, std::string operation, Operation run);
  void setFinder(std::string_view typeName, Finder finder);

  bool hasType(std::string_view name) const;
  bool hasOperation(std::string_view typeName, std::string_view operation) const;
  std::unique_ptr<Component> create(std::string_view name) const;
  // The component of that registered type on the object, or nullptr.
  Component* componentOf(const GameObject& object, std::string_view typeName) const;
  // Where a binding's operation runs: an explicit target object, else the nearest of the
  // source and its ancestors, else the first active one in the scene, else the finder's.
  Component* resolve(std::string_view typeName, GameObject* target, GameObject& source) const;
  // Runs a registered operation; false if the type or operation is unknown or no instance
  // is found.
  bool invoke(std::string_view typeName, std::string_view operation, const std::string& argument,
              GameObject* target, GameObject& source) const;

 private:
  struct Entry {
    std::type_index type;
    Factory factory;
    Finder finder;
    std::map<std::string, Operation, std::less<>> operations;
  };
  std::map<std::string, Entry, std::less<>> types_;
};

}  // namespace engine
