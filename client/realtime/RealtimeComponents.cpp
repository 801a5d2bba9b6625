#include "realtime/RealtimeComponents.h"

#include "platform/ComponentRegistry.h"

void RealtimeComponents::registerAll(engine::ComponentRegistry&) {}
