/*
 * Describes an account as a plain record whose field table pairs each member with its name.
 */
#pragma once

#include <optional>
#include <string>

#include "core/FieldTable.h"

// An account summary.
struct User {
  std::string loginDate;
  int userId = 0;
  std::string updateTime;
  std::string createTime;
  int level = 0;
  // May be absent; travels as null then.
  std::optional<int> exp;

  // A member added above stays out of the table until it is listed here too.
  static constexpr auto fields() {
    return std::tuple{
        dataField("loginDate", &User::loginDate),   dataField("userId", &User::userId),
        dataField("updateTime", &User::updateTime), dataField("createTime", &User::createTime),
        dataField("level", &User::level),           dataField("exp", &User::exp),
    };
  }
};
