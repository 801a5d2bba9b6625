/*
 * Runs engine frames one fixed step at a time and paces them against the steady clock. wait and
 * runUntilQuit both go through waitUntil, which looks for a quit or a stop between frames. The
 * signal handler only sets a flag and writes a byte to a pipe; the loops here poll the flag, while
 * waits on input can watch the pipe's read end.
 */
#include "platform/headless/HeadlessDriver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "platform/Engine.h"

namespace engine {

namespace {

volatile std::sig_atomic_t stopFlag = 0;
// A pipe the handler writes to, so that a wait on input wakes even when the signal came just
// before the wait began.
int stopPipe[2] = {-1, -1};

extern "C" void onStopSignal(int) {
  // write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  stopFlag = 1;
  if (stopPipe[1] >= 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(stopPipe[1], "", 1);
  }
  errno = saved;
}

// Steps of the given length that cover seconds; the tolerance keeps 1 s / 0.02 s at 50.
long stepsFor(float seconds, float step) {
  // The negated test also sends NaN to 0 steps.
  if (!(seconds > 0)) {
    return 0;
  }
  return std::lround(std::ceil(seconds / step - 1e-4f));
}

}  // namespace

HeadlessDriver::HeadlessDriver(Engine& engine, float speed) : engine_(engine), speed_(speed) {}

void HeadlessDriver::frame() {
  engine_.step(engine_.clock().fixedDeltaTime());
}

bool HeadlessDriver::waitUntil(const std::function<bool()>& done, float seconds) {
  using Seconds = std::chrono::duration<double>;
  const float step = engine_.clock().fixedDeltaTime();
  const long steps = stepsFor(seconds, step);
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0;; ++i) {
    if (done()) {
      return true;
    }
    // Tested after done(), so a condition met by the last frame still counts.
    if (i == steps || engine_.quitting() || stopRequested()) {
      return false;
    }
    frame();
    // Deadlines count from the start, so slow frames don't add up to drift: at speed 2 with 0.02 s
    // steps, frame 50 is due at 0.5 s.
    std::this_thread::sleep_until(start +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      Seconds(static_cast<double>(i + 1) * step / speed_)));
  }
}

void HeadlessDriver::wait(float seconds) {
  waitUntil([] { return false; }, seconds);
}

void HeadlessDriver::runUntilQuit() {
  while (!engine_.quitting() && !stopRequested()) {
    wait(1);
  }
  engine_.quit();
}

void HeadlessDriver::installSignalHandlers() {
  // Non-blocking, so a full pipe can't hang the handler; a repeated call keeps the existing pipe.
  if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    stopPipe[0] = stopPipe[1] = -1;
  }
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
}

int HeadlessDriver::stopSignalled() {
  return stopPipe[0];
}

bool HeadlessDriver::stopRequested() {
  return stopFlag != 0;
}

}  // namespace engine
