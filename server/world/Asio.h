#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>; every source of the world
// server that needs Asio includes it through this header.
#include <utility>

#include <boost/asio.hpp>
