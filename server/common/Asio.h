#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>; every source of the servers
// and their tools that needs Asio includes it through this header, or through AsioBeast.h.
#include <utility>

#include <boost/asio.hpp>
