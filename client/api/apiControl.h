#pragma once

#include "api/ApiRequest.h"
#include "core/Singleton.h"
#include "platform/Cloneable.h"

// The prepared request descriptions that several pages share. Each keeps the body its last
// caller set; refresh and allYouCanEdit are prepared but never sent.
class apiControl : public engine::Cloneable<apiControl, Singleton<apiControl>> {
 public:
  // Built against global::url as it stands on first access.
  apiControl();

  ApiRequest removeByUser;
  ApiRequest refresh;
  ApiRequest addPoint;
  ApiRequest allYouCanEdit;
  ApiRequest adRecord;
  ApiRequest rankSeed;
  ApiRequest offUpLine;
  ApiRequest insertItem;
  ApiRequest searchItemById;
  ApiRequest updateItem;
  ApiRequest deleteItem;
};
