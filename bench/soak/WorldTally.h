#pragma once

#include <vector>

// What the players saw of the world server. Recorded on the world's client thread only.
struct WorldTally {
  // From a movement's send to its receipt by another player in the realm, in milliseconds.
  std::vector<float> latencies;
  long movesSent = 0;
  long deliveries = 0;
  long presenceLists = 0;
  long departures = 0;
  long realmEntries = 0;
  long reconnects = 0;
  // Connections that failed to open or were closed by the server.
  long connectFailures = 0;
  long dropped = 0;
  // Frames that did not decode.
  long badFrames = 0;
};
