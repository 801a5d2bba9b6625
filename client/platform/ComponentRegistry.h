#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class Component;
class GameObject;

// Component types by the names layouts use, with the operations that buttons, toggles and
// inputs can be bound to. The engine's widgets are registered by the constructor; the game
// registers its controllers at start-up.
//
// An operation is registered as a method of the type it was added with:
//   registry.add<mainControl>("mainControl").operation("consume", &mainControl::consume);
// The method is taken as a pointer to a member of that type (void (T::*)(...)), so naming a
// method of an unrelated class does not compile; there is no cast to write.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  // Finds the live instance of a type that exists once (find-or-create).
  using Finder = std::function<Component*()>;

  // Binds methods of T under a registered type name. A method takes nothing (a binding's
  // argument is ignored), the binding's text, or a flag written "true" or "false" (any other
  // text is refused with an error in the log). At a call, a component that is not a T (the
  // name was registered again with another type, or a finder gave another) runs nothing and
  // the call reports false.
  template <class T>
  class Operations {
   public:
    Operations(ComponentRegistry& registry, std::string typeName)
        : registry_(registry), typeName_(std::move(typeName)) {}
    Operations& operation(const std::string& name, void (T::*method)()) {
      return bind(name, method);
    }
    Operations& operation(const std::string& name, void (T::*method)(const std::string&)) {
      return bind(name, method);
    }
    Operations& operation(const std::string& name, void (T::*method)(std::string)) {
      return bind(name, method);
    }
    Operations& operation(const std::string& name, void (T::*method)(bool)) {
      return bind(name, method);
    }

   private:
    template <class... Argument>
    Operations& bind(const std::string& name, void (T::*method)(Argument...)) {
      registry_.addOperation(
          typeName_, name,
          [method, where = typeName_ + "." + name](Component& component, const std::string& text) {
            T* self = dynamic_cast<T*>(&component);
            if (self == nullptr) {
              return false;
            }
            if constexpr (sizeof...(Argument) == 0) {
              (self->*method)();
            } else if constexpr ((std::is_same_v<Argument, bool> && ...)) {
              if (const std::optional<bool> flag = flagOf(text, where)) {
                (self->*method)(*flag);
              }
            } else {
              (self->*method)(text);
            }
            return true;
          });
      return *this;
    }

    ComponentRegistry& registry_;
    std::string typeName_;
  };

  ComponentRegistry();
  static ComponentRegistry& shared();

  template <class T>
  Operations<T> add(std::string name) {
    addType(name, typeid(T), [] { return std::make_unique<T>(); });
    return operations<T>(std::move(name));
  }
  void addType(std::string name, std::type_index type, Factory factory);
  // The operations of a type name registered by addType, as methods of T.
  template <class T>
  Operations<T> operations(std::string typeName) {
    return Operations<T>(*this, std::move(typeName));
  }
  void setFinder(std::string_view typeName, Finder finder);

  bool hasType(std::string_view name) const;
  bool hasOperation(std::string_view typeName, std::string_view operation) const;
  std::unique_ptr<Component> create(std::string_view name) const;
  // The component of that registered type on the object, or nullptr.
  Component* componentOf(const GameObject& object, std::string_view typeName) const;
  // Where a binding's operation runs: an explicit target object, else the nearest of the
  // source and its ancestors, else the first active one in the scene, else the finder's.
  Component* resolve(std::string_view typeName, GameObject* target, GameObject& source) const;
  // Runs a registered operation; false if the type or operation is unknown, no instance is
  // found or the instance is not of the operation's type.
  bool invoke(std::string_view typeName, std::string_view operation, const std::string& argument,
              GameObject* target, GameObject& source) const;

 private:
  // Runs the method on the component; false when it is not of the method's type.
  using Operation = std::function<bool(Component&, const std::string& argument)>;

  void addOperation(std::string_view typeName, std::string operation, Operation run);
  // "true" or "false" as a flag; any other text is logged as an error of the operation named.
  static std::optional<bool> flagOf(const std::string& text, const std::string& operation);

  struct Entry {
    std::type_index type;
    Factory factory;
    Finder finder;
    std::map<std::string, Operation, std::less<>> operations;
  };
  std::map<std::string, Entry, std::less<>> types_;
};

}  // namespace engine
