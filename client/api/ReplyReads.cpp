#include "api/ReplyReads.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace {

struct Endpoint {
  std::string_view path;
  // "data[]" stands for every entry of the list; a path names its field with all inside it.
  std::vector<std::string_view> reads;
  // Parts of what reads names that the game only carries (the server's bookkeeping).
  std::vector<std::string_view> carried = {};
};

const std::vector<Endpoint>& endpoints() {
  static const std::vector<Endpoint> table = {
      {"/register", {"code", "msg"}},
      {"/login", {"code", "msg", "token"}},
      {"/getGameInfo",
       {"code", "msg", "user"},
       {"user.loginDate", "user.updateTime", "user.createTime", "user.userName", "user.exp",
        "user.Inventoryitems"}},
      {"/system/user/editGame", {"code", "msg"}},
      {"/system/user/sumExp", {"code", "data.hasExp", "data.level"}},
      {"/system/user/addPoint", {"code", "msg"}},
      {"/system/user/offUpLine", {"code", "data.hangUpTime", "data.getExp"}},
      {"/system/user/rank", {"code", "data[].nickName", "data[].levelName", "data[].hasExp"}},
      {"/system/user/rankSeed",
       {"code", "data[].nickName", "data[].levelName", "data[].adCount", "data[].adTimes"}},
      {"/system/my/searchItemById", {"data"}},
      {"/system/my/insertItem", {}},
      {"/system/my/updateItem", {}},
      {"/system/my/deleteItem", {}},
      {"/system/user/removeByUser", {}},
      {"/system/user/adRecord",
       {"data.adTimes", "data.randomMin", "data.absorbExp", "data.adCount"}},
  };
  return table;
}

// "data[3].nickName" as the table writes it: "data[].nickName".
std::string withoutIndices(const std::string& path) {
  std::string general;
  for (std::size_t i = 0; i < path.size(); ++i) {
    general += path[i];
    if (path[i] == '[') {
      while (i + 1 < path.size() && std::isdigit(static_cast<unsigned char>(path[i + 1])) != 0) {
        ++i;
      }
    }
  }
  return general;
}

// Whether inner is outer itself or lies inside it.
bool within(std::string_view inner, std::string_view outer) {
  return inner.starts_with(outer) &&
         (inner.size() == outer.size() || inner[outer.size()] == '.' || inner[outer.size()] == '[');
}

// The path part of an http(s) URL, without its query.
std::string_view pathOf(std::string_view uri) {
  const auto scheme = uri.find("://");
  const auto begin = uri.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  if (begin == std::string_view::npos) {
    return {};
  }
  const std::string_view path = uri.substr(begin);
  return path.substr(0, path.find_first_of("?#"));
}

}  // namespace

RecordJson::Needed ReplyReads::of(const std::string& uri) {
  const std::string_view path = pathOf(uri);
  const auto& table = endpoints();
  const auto endpoint = std::find_if(table.begin(), table.end(),
                                     [path](const Endpoint& e) { return path.ends_with(e.path); });
  if (endpoint == table.end()) {
    return {};
  }
  return [&endpoint = *endpoint](const std::string& concrete) {
    const std::string field = withoutIndices(concrete);
    const auto inside = [&field](std::string_view listed) { return within(field, listed); };
    if (std::any_of(endpoint.carried.begin(), endpoint.carried.end(), inside)) {
      return false;
    }
    // A field that is read, lies in one, or holds one (a "data" that is no object).
    return std::any_of(
        endpoint.reads.begin(), endpoint.reads.end(),
        [&field](std::string_view read) { return within(field, read) || within(read, field); });
  };
}
