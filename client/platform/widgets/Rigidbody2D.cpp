/*
 * Reads the rotation from layout fields; velocity is not read there.
 */
#include "platform/widgets/Rigidbody2D.h"

#include "platform/LayoutFields.h"

namespace engine {

void Rigidbody2D::configure(LayoutFields& fields) {
  rotation = fields.number("rotation", rotation);
}

}  // namespace engine
