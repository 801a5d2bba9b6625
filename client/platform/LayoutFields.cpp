/*
 * Turns the JSON settings of one layout component into typed values, checking the form of a value
 * before converting it. The readers for plain values share one read template: a missing key gives
 * the fallback silently, a malformed one is reported to the loader and gives the fallback too.
 * Object references are handed to the loader, while bindings are parsed, checked against the
 * component registry and turned into callables that look up their target when run. Lookups record
 * the keys they find, so unreadKeys has meaning only after the component has read its fields.
 */
#include "platform/LayoutFields.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/LayoutLoader.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace engine {

using nlohmann::json;

namespace {

constexpr std::string_view kRelative = "./";

// One parsed "Type.operation(argument)".
struct Call {
  std::string type;
  std::string operation;
  std::string argument;
  // Tells "T.op("")", which passes an empty text on purpose, from "T.op()", which passes the value
  // supplied at the call.
  bool hasArgument = false;
};

std::optional<Call> parseCall(std::string_view text) {
  const auto open = text.find('(');
  // The dot is searched only before the parenthesis, so one inside the argument, as in
  // "T.op(1.5)", can't be taken for the separator.
  const auto dot = text.substr(0, open).find('.');
  if (open == std::string_view::npos || dot == std::string_view::npos || dot == 0 ||
      dot + 1 == open || !text.ends_with(')')) {
    return std::nullopt;
  }
  Call call{std::string(text.substr(0, dot)), std::string(text.substr(dot + 1, open - dot - 1)),
            std::string(text.substr(open + 1, text.size() - open - 2)), false};
  // Measured before the quotes are stripped: "T.op()" has open at 4 and size 6, so there is no
  // argument, while a quoted empty text makes the size 8 and counts as one.
  call.hasArgument = open + 2 != text.size();
  if (call.argument.size() >= 2 && call.argument.front() == '"' && call.argument.back() == '"') {
    call.argument = call.argument.substr(1, call.argument.size() - 2);
  }
  return call;
}

// One entry of a bindings list: "Type.operation(argument)" or {"call": ..., "target": path}.
struct Binding {
  std::string text;
  Call call;
  std::string target;  // empty: resolved from the source
};

std::optional<Binding> parseBinding(const json& entry) {
  Binding binding;
  const json* call = &entry;
  if (entry.is_object()) {
    const auto target = entry.find("target");
    // An empty target is refused here because an empty Binding::target later means that none was
    // written.
    const bool targetOk =
        target == entry.end() || (target->is_string() && !target->get<std::string>().empty());
    call = entry.contains("call") ? &entry["call"] : nullptr;
    // The size test rejects objects with extra keys, so a misspelt "target" fails instead of being
    // ignored.
    if (call == nullptr || !targetOk || entry.size() != (target == entry.end() ? 1u : 2u)) {
      return std::nullopt;
    }
    binding.target = entry.value("target", "");
  }
  if (!call->is_string()) {
    return std::nullopt;
  }
  binding.text = call->get<std::string>();
  const auto parsed = parseCall(binding.text);
  if (!parsed) {
    return std::nullopt;
  }
  binding.call = *parsed;
  return binding;
}

// A path as layouts write them, looked up in the running scene.
GameObject* findFrom(GameObject& owner, std::string_view path) {
  if (path.starts_with(kRelative)) {
    return owner.find(path.substr(kRelative.size()));
  }
  // Without the "./" prefix the search belongs to the owner's scene, so an owner outside a scene
  // finds nothing.
  return owner.scene() != nullptr ? owner.scene()->find(path) : nullptr;
}

bool isByte(const json& v) {
  // A channel written as 1.0 is refused, since the JSON library stores it as a float and not as an
  // integer.
  return v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 255;
}

bool isColor(const json& v) {
  return v.is_array() && (v.size() == 3 || v.size() == 4) &&
         std::all_of(v.begin(), v.end(), isByte);
}

// Expects a value that isColor accepted. With three channels alpha becomes opaque: [10, 20, 30]
// gives 10, 20, 30, 255.
Color toColor(const json& v) {
  const auto channel = [&v](std::size_t i) { return static_cast<std::uint8_t>(v[i].get<int>()); };
  return Color{channel(0), channel(1), channel(2), v.size() == 4 ? channel(3) : std::uint8_t{255}};
}

constexpr const char* kColorExpected = "expected [r, g, b] or [r, g, b, a] of 0..255";

}  // namespace

LayoutFields::LayoutFields(const json& settings, GameObject& owner, LayoutLoader& loader)
    : settings_(settings), owner_(owner), loader_(loader) {
  // The component's type is the loader's key, not a setting.
  read_.insert("type");
}

// Leaves the key unrecorded, so one that is only tested with has still turns up in unreadKeys.
bool LayoutFields::has(std::string_view key) const {
  return settings_.is_object() && settings_.contains(key);
}

const json* LayoutFields::find(std::string_view key) {
  if (!has(key)) {
    return nullptr;
  }
  // Recorded before the value is validated, so a key with a bad value is reported for that value
  // and not again as unread.
  read_.emplace(key);
  return &settings_.find(key).value();
}

std::string LayoutFields::describe(std::string_view key) const {
  return typePrefix() + "key \"" + std::string(key) + "\"";
}

std::string LayoutFields::typePrefix() const {
  const auto type = settings_.is_object() ? settings_.find("type") : settings_.end();
  return type != settings_.end() && type->is_string() ? type->get<std::string>() + ": " : "";
}

void LayoutFields::fail(const std::string& message) {
  loader_.fail(owner_, typePrefix() + message);
}

void LayoutFields::failKey(std::string_view key, const std::string& message) {
  // Goes to the loader directly because describe already starts with the type; going through fail
  // would print the prefix twice.
  loader_.fail(owner_, describe(key) + ": " + message);
}

template <class T, class Valid, class Convert>
T LayoutFields::read(std::string_view key, T fallback, const char* expected, Valid valid,
                     Convert convert) {
  const json* v = find(key);
  if (v == nullptr) {
    return fallback;
  }
  // Validation has to come first: the converters use get, which throws on a value of the wrong
  // JSON type.
  if (!valid(*v)) {
    failKey(key, expected);
    return fallback;
  }
  return convert(*v);
}

std::string LayoutFields::text(std::string_view key, const std::string& fallback) {
  return read(
      key, fallback, "expected text", [](const json& v) { return v.is_string(); },
      [](const json& v) { return v.get<std::string>(); });
}

float LayoutFields::number(std::string_view key, float fallback) {
  return read(
      key, fallback, "expected a number", [](const json& v) { return v.is_number(); },
      [](const json& v) { return v.get<float>(); });
}

int LayoutFields::integer(std::string_view key, int fallback) {
  // The range is compared as long long, so 3000000000 is refused instead of being narrowed to some
  // other int. A value written as 3.0 is refused as well.
  const auto isInt = [](const json& v) {
    return v.is_number_integer() && v.get<long long>() >= std::numeric_limits<int>::min() &&
           v.get<long long>() <= std::numeric_limits<int>::max();
  };
  return read(key, fallback, "expected a whole number", isInt,
              [](const json& v) { return v.get<int>(); });
}

bool LayoutFields::boolean(std::string_view key, bool fallback) {
  return read(
      key, fallback, "expected true or false", [](const json& v) { return v.is_boolean(); },
      [](const json& v) { return v.get<bool>(); });
}

Vector2 LayoutFields::vector2(std::string_view key, Vector2 fallback) {
  const auto isPair = [](const json& v) {
    return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number();
  };
  return read(key, fallback, "expected [x, y]", isPair, [](const json& v) {
    return Vector2{v[0].get<float>(), v[1].get<float>()};
  });
}

Color LayoutFields::color(std::string_view key, Color fallback) {
  return read(key, fallback, kColorExpected, isColor, toColor);
}

std::vector<std::pair<std::string, Color>> LayoutFields::namedColors(std::string_view key) {
  const auto isTable = [](const json& v) {
    // Iterating a JSON object yields its values, so the names need no check. One bad color rejects
    // the whole table.
    return v.is_object() &&
           std::all_of(v.begin(), v.end(), [](const json& c) { return isColor(c); });
  };
  return read(key, std::vector<std::pair<std::string, Color>>{},
              "expected {\"name\": [r, g, b] or [r, g, b, a] of 0..255, …}", isTable,
              [](const json& v) {
                std::vector<std::pair<std::string, Color>> table;
                // The JSON library keeps object keys sorted, so the table comes out in name order
                // and not in the order written.
                for (const auto& [name, c] : v.items()) {
                  table.emplace_back(name, toColor(c));
                }
                return table;
              });
}

std::vector<std::string> LayoutFields::texts(std::string_view key) {
  const auto isTexts = [](const json& v) {
    return v.is_array() &&
           std::all_of(v.begin(), v.end(), [](const json& t) { return t.is_string(); });
  };
  return read(key, std::vector<std::string>{}, "expected a list of texts", isTexts,
              [](const json& v) { return v.get<std::vector<std::string>>(); });
}

void LayoutFields::object(std::string_view key, std::function<void(GameObject*)> assign) {
  const json* v = find(key);
  if (v == nullptr) {
    return;
  }
  if (!v->is_string() || v->get<std::string>().empty()) {
    failKey(key, "expected an object path");
    return;
  }
  // The description goes along so that the loader can name the key if it has to report the path.
  loader_.reference(owner_, describe(key), v->get<std::string>(), std::move(assign));
}

std::vector<std::function<void(const std::string& value)>> LayoutFields::bindings(
    std::string_view key) {
  const json* v = find(key);
  if (v == nullptr) {
    return {};
  }
  if (!v->is_array()) {
    failKey(key, "expected a list of bindings");
    return {};
  }
  // The owner's components live as long as the owner; a copy of the widget made by
  // instantiate keeps the binding, which must not outlive the object it runs from.
  std::optional<std::weak_ptr<void>> ownerAlive;
  if (!owner_.components().empty()) {
    ownerAlive = owner_.components().front()->lifeToken();
  }
  const ComponentRegistry& registry = loader_.registry();
  std::vector<std::function<void(const std::string&)>> result;
  // A bad entry is reported and skipped while the others are kept, so the result can be shorter
  // than the list.
  for (const json& entry : *v) {
    const auto binding = parseBinding(entry);
    if (!binding) {
      failKey(key, "expected \"Type.operation(argument)\" or {\"call\": ..., \"target\": path}");
      continue;
    }
    const Call& call = binding->call;
    if (!registry.hasType(call.type)) {
      failKey(key, "unknown component type \"" + call.type + "\"");
      continue;
    }
    if (!registry.hasOperation(call.type, call.operation)) {
      failKey(key, "unknown operation \"" + call.type + "." + call.operation + "\"");
      continue;
    }
    if (!binding->target.empty()) {
      // Checked now; looked up again at each call, so a destroyed target is never touched.
      loader_.reference(owner_, describe(key), binding->target, [](GameObject*) {});
    }
    // The callable copies the binding, which is local to this loop, but refers to the registry,
    // which must therefore outlive it.
    result.push_back(
        [&registry, source = &owner_, ownerAlive, binding = *binding](const std::string& value) {
          // Must precede any use of source, which dangles once the owner is gone; that is why this
          // message leaves out the path.
          if (ownerAlive && ownerAlive->expired()) {
            Log::error("binding " + binding.text + ": its object is gone");
            return;
          }
          const std::string& target = binding.target;
          GameObject* targetObject = target.empty() ? nullptr : findFrom(*source, target);
          if (!target.empty() && targetObject == nullptr) {
            Log::error(source->path() + ": binding " + binding.text + ": no object at \"" + target +
                       "\"");
            return;
          }
          const Call& call = binding.call;
          // A written argument wins over the incoming value: given "on", "T.op(off)" passes "off"
          // and "T.op()" passes "on".
          if (!registry.invoke(call.type, call.operation, call.hasArgument ? call.argument : value,
                               targetObject, *source)) {
            Log::error(source->path() + ": binding " + binding.text + ": no " + call.type +
                       " to run on");
          }
        });
  }
  return result;
}

// Gives the settings keys that no reader asked for, such as misspelt ones. "type" is left out
// because the constructor records it.
std::vector<std::string> LayoutFields::unreadKeys() const {
  std::vector<std::string> unread;
  if (settings_.is_object()) {
    for (const auto& [key, value] : settings_.items()) {
      if (!read_.contains(key)) {
        unread.push_back(key);
      }
    }
  }
  return unread;
}

}  // namespace engine
