/*
 * Prepares the shared request descriptions in the constructor, joining global::url and a path.
 * Each keeps its own joined string, so a later change of global::url does not reach them.
 */
#include "api/apiControl.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/global.h"

namespace {

ApiRequest prepared(const char* path, bool emptyObjectBody) {
  ApiRequest request(global::url + path);
  if (emptyObjectBody) {
    // Makes the posted text {} until a caller sets another body; without it ApiClient would post
    // empty text.
    request.setBody(nlohmann::json::object());
  }
  return request;
}

}  // namespace

apiControl::apiControl()
    : removeByUser(prepared("/system/user/removeByUser", false)),
      refresh(prepared("/system/user/refresh", false)),
      addPoint(prepared("/system/user/addPoint", false)),
      allYouCanEdit(prepared("/system/user/allYouCanEdit", true)),
      adRecord(prepared("/system/user/adRecord", true)),
      rankSeed(prepared("/system/user/rankSeed", true)),
      offUpLine(prepared("/system/user/offUpLine", true)),
      insertItem(prepared("/system/my/insertItem", true)),
      searchItemById(prepared("/system/my/searchItemById", true)),
      updateItem(prepared("/system/my/updateItem", true)),
      deleteItem(prepared("/system/my/deleteItem", true)) {}
