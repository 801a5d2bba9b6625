/*
 * Plays one player's connection to the world server: play alternates between the city and the
 * realm and sends moves, while a detached receive coroutine reads what comes back and fills the
 * tally. The two share socket_, where null means that there is no connection and play must open
 * one. The player and the tally must outlive receive, which uses both until its socket fails or
 * closes.
 */
#include "soak/RealmPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Message.pb.h"
#include "WorldFrames.h"
#include "soak/SoakOptions.h"
#include "soak/Wait.h"
#include "soak/WorldTally.h"

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using tcp = asio::ip::tcp;

namespace {

// Larger frames than a presence list of thousands of players mean a broken stream.
constexpr std::size_t kMaxFrame = 1 << 20;

// A coordinate as the client's movement text writes it.
std::string number(double value) {
  // Seven significant digits without trailing zeros: 3.14159265 becomes "3.141593" and 1.5 stays
  // "1.5".
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

}  // namespace

RealmPlayer::RealmPlayer(std::string nickName, std::string token, unsigned seed,
                         tcp::endpoint endpoint, const SoakOptions& options, WorldTally& tally)
    : nickName_(std::move(nickName)),
      token_(std::move(token)),
      random_(seed),
      endpoint_(endpoint),
      options_(options),
      tally_(tally) {}

Clock::time_point RealmPlayer::after(double lowSeconds, double highSeconds) {
  return Clock::now() + realSpan(options_, uniform(lowSeconds, highSeconds));
}

double RealmPlayer::uniform(double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random_);
}

asio::awaitable<void> RealmPlayer::play(Clock::time_point end) {
  if (!co_await open()) {
    co_return;
  }
  while (Clock::now() < end) {
    // Empty after a failed send, a drop by the server, an unreadable stream or this player's own
    // quit below, so reconnects counts them all.
    if (!socket_) {
      ++tally_.reconnects;
      if (!co_await open()) {
        co_return;
      }
    }
    // Some time on the main page, then the realm.
    co_await waitUntil(std::min(end, after(30, 120)));
    if (Clock::now() >= end) {
      break;
    }
    co_await send(worldFrame(msgTypEnum::login, mapEnum::灵界, nickName_));
    ++tally_.realmEntries;
    // The visit is cut to the end of play, so no move is planned past it.
    const Clock::time_point leave = std::min(end, after(60, 300));
    for (Clock::time_point tap = after(2, 6); tap < leave; tap = after(2, 6)) {
      co_await waitUntil(tap);
      const double tx = uniform(-7, 7);
      const double ty = uniform(-7, 12);
      // The text is the name, the target, the position before the move, and the send time, which
      // must stay last because receive reads it from there.
      co_await send(worldFrame(msgTypEnum::move, mapEnum::灵界,
                               nickName_ + "," + number(tx) + "," + number(ty) + "," + number(x_) +
                                   "," + number(y_) + "," + std::to_string(monotonicNs())));
      ++tally_.movesSent;
      x_ = tx;
      y_ = ty;
    }
    co_await waitUntil(leave);
    // About one visit in five ends with the player leaving the world and coming back on a new
    // connection; the others return to the city on the same one.
    if (uniform(0, 1) < 0.2) {
      co_await send(worldFrame(msgTypEnum::update, mapEnum::主城, nickName_));
      quit();
      co_await waitUntil(std::min(end, after(5, 20)));
    } else {
      co_await send(worldFrame(msgTypEnum::login, mapEnum::主城, nickName_));
    }
  }
  if (socket_) {
    co_await send(worldFrame(msgTypEnum::update, mapEnum::主城, nickName_));
    quit();
  }
}

asio::awaitable<bool> RealmPlayer::open() {
  // Shared with receive, so the socket still exists for its pending read after quit has reset
  // socket_.
  auto socket = std::make_shared<Socket>(co_await asio::this_coro::executor);
  boost::system::error_code ec;
  co_await socket->async_connect(endpoint_, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    ++tally_.connectFailures;
    co_return false;
  }
  socket->set_option(tcp::no_delay(true), ec);
  socket_ = socket;
  asio::co_spawn(socket->get_executor(), receive(socket), asio::detached);
  // The client presents the login's token first; the main page enters the city as soon as it
  // is connected.
  co_await send(tokenFrame(token_));
  co_await send(worldFrame(msgTypEnum::login, mapEnum::主城, nickName_));
  co_return true;
}

// The frame is taken by value so that its bytes live in this coroutine until the write is done.
asio::awaitable<void> RealmPlayer::send(std::string frame) {
  if (!socket_) {
    co_return;
  }
  boost::system::error_code ec;
  co_await asio::async_write(*socket_, asio::buffer(frame),
                             asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    quit();
  }
}

// Resets socket_ before receive sees its read fail, so a leave of the player's own is not counted
// as dropped.
void RealmPlayer::quit() {
  if (socket_) {
    boost::system::error_code ignored;
    socket_->shutdown(tcp::socket::shutdown_both, ignored);
    socket_->close(ignored);
    socket_.reset();
  }
}

asio::awaitable<void> RealmPlayer::receive(std::shared_ptr<Socket> socket) {
  std::string pending;
  std::vector<char> chunk(65536);
  for (;;) {
    boost::system::error_code ec;
    const std::size_t count = co_await socket->async_read_some(
        asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      // Closed by the server while this player still used it.
      if (socket == socket_) {
        ++tally_.dropped;
        quit();
      }
      co_return;
    }
    pending.append(chunk.data(), count);
    // Counts the bytes of the frames already handled, so that pending is trimmed once per read and
    // not once per frame.
    std::size_t used = 0;
    for (;;) {
      const WorldFraming::Frame frame =
          WorldFraming::Next({pending.data() + used, pending.size() - used}, kMaxFrame);
      if (frame.status == WorldFraming::Frame::Status::Incomplete) {
        break;
      }
      if (frame.status != WorldFraming::Frame::Status::Complete) {
        ++tally_.badFrames;
        if (frame.status == WorldFraming::Frame::Status::TooLong) {
          // The stream cannot be followed past a length it cannot read.
          boost::system::error_code ignored;
          socket->close(ignored);
          if (socket == socket_) {
            socket_.reset();
          }
          co_return;
        }
        // A bad frame of known size is stepped over, and the ones after it are still read.
        used += frame.size;
        continue;
      }
      used += frame.size;
      const Message& message = frame.message;
      if (isType(message, msgTypEnum::login)) {
        ++tally_.presenceLists;
      } else if (isType(message, msgTypEnum::update)) {
        ++tally_.departures;
      } else if (isType(message, msgTypEnum::move)) {
        const std::string& text = message.msg();
        // The digits after the last comma are the sender's clock, so "a,1,2,0,0,500" gives 500.
        // This needs sender and reader to share one monotonic clock.
        const long long sent = std::atoll(text.c_str() + text.rfind(',') + 1);
        // Nanoseconds to milliseconds: a difference of 2500000 is stored as 2.5.
        tally_.latencies.push_back(static_cast<float>(monotonicNs() - sent) / 1e6f);
        ++tally_.deliveries;
      }
    }
    // What remains is the start of an unfinished frame, which the next read completes.
    pending.erase(0, used);
  }
}
