#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/RecordJson.h"

// A request description: where the request goes and the body it carries; the method is the
// call's. A prepared description is shared: its body stays set until the next caller sets
// another.
class ApiRequest {
 public:
  ApiRequest() = default;
  explicit ApiRequest(std::string uri) : uri(std::move(uri)) {}

  std::string uri;

  // Keeps a copy of the record (or of a JSON value), serialised only when it is posted.
  template <class T>
  void setBody(T body) {
    body_ = [body = std::move(body)] {
      if constexpr (std::is_same_v<T, nlohmann::json>) {
        return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      } else {
        return RecordJson::toText(body);
      }
    };
  }
  bool hasBody() const { return static_cast<bool>(body_); }
  // The body's JSON text as of now; nothing when the description has no body.
  std::optional<std::string> bodyText() const {
    return body_ ? std::optional<std::string>(body_()) : std::nullopt;
  }

 private:
  std::function<std::string()> body_;
};
