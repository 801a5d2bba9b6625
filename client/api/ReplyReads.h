#pragma once

#include <string>

#include "core/RecordJson.h"

// The reply fields that the game reads from each endpoint. A field outside them is never looked
// at, so a value of another type there does not spoil the reply.
class ReplyReads {
 public:
  // For a call to the URI, whether the game reads the reply's field at a path; an endpoint it
  // does not know has every field read.
  static RecordJson::Needed of(const std::string& uri);
};
