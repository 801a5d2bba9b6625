/*
 * Holds the parsed character; ReplyReads excludes parts of user such as user.exp and
 * user.Inventoryitems, so this reply does not fill them.
 */
#pragma once

#include <string>

#include "core/FieldTable.h"
#include "data/PersonData.h"

// Reply of "/getGameInfo": the logged-in player's character.
struct InfoResult {
  int code = 0;
  std::string msg;
  PersonData user;

  static constexpr auto fields() {
    return std::tuple{
        dataField("code", &InfoResult::code),
        dataField("msg", &InfoResult::msg),
        dataField("user", &InfoResult::user),
    };
  }
};
