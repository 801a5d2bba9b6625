/*
 * Collects the item list; for "/system/my/searchItemById" ReplyReads admits only data, so code
 * stays 0 and msg empty even on success.
 */
#pragma once

#include <string>
#include <vector>

#include "core/FieldTable.h"
#include "data/itemData.h"

// Reply of the item query: the character's items.
struct ResultItemData {
  int code = 0;
  std::string msg;
  std::vector<itemData> data;

  static constexpr auto fields() {
    return std::tuple{
        dataField("code", &ResultItemData::code),
        dataField("msg", &ResultItemData::msg),
        dataField("data", &ResultItemData::data),
    };
  }
};
