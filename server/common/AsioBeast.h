#pragma once

// Asio, through the header that carries its work-around, and Beast's HTTP.
#include "common/Asio.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
