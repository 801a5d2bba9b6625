#pragma once

#include <cstddef>

#include "platform/Component.h"

// Sits on a ranking row: shows the row's marker, the child after its five cells, while the row
// names the current character. Display only; the rows' cells stay as the page fills them.
class ownRowMark : public engine::Cloneable<ownRowMark> {
 public:
  static constexpr std::size_t nameChild = 1;
  static constexpr std::size_t markerChild = 5;

 protected:
  // After the frame's updates, so a row refilled in this frame's updates is marked before the
  // frame is drawn.
  void lateUpdate() override;
};
