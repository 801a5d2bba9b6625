#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace engine {

// Persistent key-value preferences (integers, floats, texts) in one JSON file; every change
// rewrites the file atomically, so a crash leaves either the old or the new content. A file
// that cannot be read is logged, moved aside and replaced by empty preferences. A value read
// as another type than it was stored gives the fallback.
class Preferences {
 public:
  explicit Preferences(std::filesystem::path file);

  bool hasKey(const std::string& key) const;
  int getInt(const std::string& key, int fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0) const;
  std::string getString(const std::string& key, const std::string& fallback = "") const;
  void setInt(const std::string& key, int value);
  // Refuses (and logs) infinities and NaN, which JSON cannot hold.
  void setFloat(const std::string& key, float value);
  void setString(const std::string& key, const std::string& value);
  void deleteKey(const std::string& key);
  void deleteAll();

 private:
  using Value = std::variant<int, float, std::string>;
  void load();
  void save() const;

  std::filesystem::path file_;
  std::map<std::string, Value> values_;
  // False when an unreadable file could not be moved aside: it is then left untouched.
  bool persist_ = true;
};

}  // namespace engine
