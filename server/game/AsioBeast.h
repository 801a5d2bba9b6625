#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>; every source that needs
// Asio or Beast includes them through this header.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
