#pragma once

#include <cstdint>
#include <string>

#include "common/TokenBucket.h"
#include "game/Attributes.h"

// A player's character as the server stores it; userId is the account's id.
struct Character {
  std::int64_t userId = 0;
  std::string userName;
  std::string nickName;
  std::string nickKey;  // the name's key for uniqueness; empty for a name that shares another's
  std::string levelName;
  std::string tz;
  std::string registerFinish = "0";
  int level = 0;
  int absorbExp = 0;
  std::int64_t hasExp = 0;
  int allowPoint = 0;
  int adCount = 0;
  int adTimes = 0;
  std::string adDay;
  int randomMin = 0;
  // Aptitudes and combat values by field name ("jlg", "hp", …).
  Attributes attributes;
  double lastSeen = 0;  // seconds since the epoch of the last credited tick or offline payout
  std::string createTime;
  std::string updateTime;
  std::string loginDate;
  TokenBucket loot;  // the pace of found items

  bool created() const { return !nickName.empty(); }
};
