#pragma once

#include <chrono>

#include "common/AsioBeast.h"

// Suspends the calling coroutine until the given time.
inline boost::asio::awaitable<void> waitUntil(std::chrono::steady_clock::time_point at) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, at);
  boost::system::error_code ignored;
  co_await timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
}
