#pragma once

namespace engine {

// The codes of the provider's load and play failures.
enum class AdError {
  NotInitialised = 1001,
  WrongApplication = 1002,
  UnknownPlacement = 1003,
  NoFill = 1004,
  NotReady = 2001,
  AlreadyShowing = 2002,
};

}  // namespace engine
