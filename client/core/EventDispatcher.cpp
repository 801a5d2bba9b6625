/*
 * Holds the untemplated part of the event bus: the shared instance, locked access to the listener
 * map, and error reports. Dispatch takes a snapshot under the lock and calls the listeners after
 * releasing it.
 */
#include "core/EventDispatcher.h"

#include <execinfo.h>

#include <cstdlib>

#include "platform/Log.h"

EventDispatcher EventDispatcher::GameWorldEventDispatcher;

void EventDispatcher::ClearEventListener() {
  std::lock_guard lock(mutex_);
  listeners.clear();
}

std::shared_ptr<const EventDispatcher::Combined> EventDispatcher::snapshot(std::int32_t id) const {
  std::lock_guard lock(mutex_);
  const auto found = listeners.find(id);
  // Sharing ownership keeps the list alive for a running dispatch even if the entry is replaced or
  // cleared meanwhile.
  return found == listeners.end() ? nullptr : found->second;
}

void EventDispatcher::reportFailure(const std::string& message) {
  engine::Log::error(message);
  void* frames[64];
  const int count = backtrace(frames, 64);
  std::string trace = "stack trace:";
  if (char** symbols = backtrace_symbols(frames, count)) {
    for (int i = 0; i < count; ++i) {
      trace += "\n  ";
      trace += symbols[i];
    }
    // The strings lie in the same allocation as the array, so one free releases both.
    std::free(symbols);
  }
  engine::Log::error(trace);
}

void EventDispatcher::reportSignatureRefused(std::int32_t id) {
  engine::Log::error("event " + std::to_string(id) +
                     " holds listeners of another signature; the listener was not registered");
}

void EventDispatcher::reportMissingKey(std::int32_t id) {
  engine::Log::error("Key" + std::to_string(id) + "不存在！");
}
