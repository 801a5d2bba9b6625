/*
 * Sorts a connection's messages by type, charges each to its type's token bucket and drops what
 * exceeds the limits.
 */
#include "world/ConnectionLimits.h"

#include <spdlog/spdlog.h>

#include "Message.pb.h"
#include "protocol/msgTypEnum.h"

bool ConnectionLimits::admit(const Message& message, double now) {
  switch (static_cast<msgTypEnum>(message.msgtype())) {
    case msgTypEnum::move:
      // Checked before the bucket, so an overlong movement uses up no token.
      if (message.msg().size() > settings_.maxMovement) {
        dropped("movement too long", now);
        return false;
      }
      if (!movements_.take(settings_.movements, now)) {
        dropped("movements too frequent", now);
        return false;
      }
      return true;
    case msgTypEnum::login:
      if (!enterings_.take(settings_.enterings, now)) {
        dropped("enterings too frequent", now);
        return false;
      }
      return true;
    default:
      if (!others_.take(settings_.others, now)) {
        dropped("frames of other types too frequent", now);
        return false;
      }
      return true;
  }
}

void ConnectionLimits::dropped(const char* why, double now) {
  dropping_ = true;
  ++unlogged_;
  // Drops at 0, 3 and 12 seconds give a report of 1 at once, silence, then a report of 2. The
  // reason logged is the latest drop's.
  if (now - loggedAt_ < kLogInterval) {
    return;
  }
  spdlog::warn("connection {}: {}, {} frame(s) dropped since the last report", connection_, why,
               unlogged_);
  unlogged_ = 0;
  loggedAt_ = now;
}
