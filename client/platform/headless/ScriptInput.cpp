/*
 * Feeds a stream from a file descriptor, waiting in poll on both the input and the stop pipe. A
 * stop is checked before every wait and reported as end of input, so callers tell the two apart
 * through stopRequested.
 */
#include "platform/headless/ScriptInput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/headless/HeadlessDriver.h"

namespace engine {

std::streambuf::int_type ScriptInput::underflow() {
  if (gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  for (;;) {
    if (HeadlessDriver::stopRequested()) {
      return traits_type::eof();
    }
    // Before the handlers are installed the second descriptor is -1, which poll ignores.
    pollfd ready[] = {{fd_, POLLIN, 0}, {HeadlessDriver::stopSignalled(), POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return traits_type::eof();
    }
    if (ready[1].revents != 0) {
      continue;  // the stop flag says the rest
    }
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (got <= 0) {
      return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }
}

}  // namespace engine
