#pragma once

#include <string>
#include <string_view>

namespace engine {

// A text that never sits in memory as itself: each byte is held masked with the process key
// and the text is unmasked only when read.
class MaskedString {
 public:
  MaskedString() = default;
  explicit MaskedString(std::string_view text);
  MaskedString& operator=(std::string_view text);

  std::string value() const;

  // One key per process makes equal texts mask alike.
  bool operator==(const MaskedString&) const = default;

 private:
  // Masking and unmasking are the same operation.
  static std::string flip(std::string_view bytes);

  std::string masked_;
};

}  // namespace engine
