/*
 * Submits the login page's forms against peers that fail in different ways and checks both the
 * words shown to the player and the detail in the log. A raw socket peer gives the connection
 * failures, the game server addressed over https gives the TLS failure, and an httplib stub gives
 * game info with unusual field types. Each case points global::url at its peer before submitting,
 * so the page's own request path is what runs. The error panel is hidden and a new log capture
 * opened before each submission, which keeps one outcome from being credited to the next.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "account/LoginPage.h"
#include "core/global.h"
#include "platform/Log.h"
#include "platform/widgets/Text.h"
#include "ui/uiControl.h"

namespace {

// A loopback port whose peer accepts and then either never answers or reads the request and
// hangs up; with neither it only binds, so connections are refused.
class RawPeer {
 public:
  enum class Mode { refuse, hold, hangUp };

  explicit RawPeer(Mode mode) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads
    // back which. If either call fails, port_ stays 0 and no thread is started.
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    // A bound socket that does not listen refuses connections while still holding its port, so no
    // other process can take it and answer instead.
    if (mode == Mode::refuse || ::listen(socket_, 8) != 0) {
      return;
    }
    thread_ = std::thread([this, mode] {
      for (;;) {
        const int peer = ::accept(socket_, nullptr, nullptr);
        // The destructor's shutdown makes accept return with an error. The flag also ends the loop
        // when a connection slips in just before that, and its descriptor is closed here because
        // held_ never gets it.
        if (peer < 0 || stopping_) {
          if (peer >= 0) {
            ::close(peer);
          }
          return;
        }
        if (mode == Mode::hangUp) {
          char request[4096];
          [[maybe_unused]] const ssize_t got = ::read(peer, request, sizeof request);
          ::close(peer);
        } else {
          // Kept open and unanswered, the connection leaves the client waiting until its own read
          // timeout expires.
          held_.push_back(peer);
        }
      }
    });
  }
  ~RawPeer() {
    // Set before the shutdown, so that the thread sees it whichever way accept returns.
    stopping_ = true;
    ::shutdown(socket_, SHUT_RDWR);
    // In refuse mode no thread was started, and joining one that is not joinable would throw.
    if (thread_.joinable()) {
      thread_.join();
    }
    // The accepting thread has ended by now, so held_ can be read without a lock.
    for (int peer : held_) {
      ::close(peer);
    }
    ::close(socket_);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  std::string url(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }

 private:
  int socket_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::vector<int> held_;
  std::thread thread_;
};

// The login page over the real game server, its calls sent elsewhere by each case.
class LoginFailureWords : public LoginPage {
 protected:
  std::string errorText() {
    // The message text sits on the first child of the panel's second child.
    return object("Canvas/登入/error").child(1)->child(0)->getComponent<engine::Text>()->text();
  }
};

TEST_F(LoginFailureWords, EveryTransportFailureIsToldInTheGamesWordsAndLoggedInDetail) {
  expectLogError("/register failed: no reply");
  expectLogError("/login failed: no reply");
  firstFrame();
  const engine::HttpSettings usual = http().settings();
  engine::HttpSettings impatient = usual;
  impatient.readTimeout = std::chrono::milliseconds(300);
  const std::string server = global::url;
  RawPeer refusing(RawPeer::Mode::refuse);
  RawPeer silent(RawPeer::Mode::hold);
  RawPeer hangingUp(RawPeer::Mode::hangUp);
  const struct {
    const char* what;
    std::string url;
    const engine::HttpSettings& settings;
    const char* told;
    const char* logged;
  } cases[] = {
      {"nothing listens", refusing.url(), usual, "无法连接服务器", "Connection"},
      {"no reply in time", silent.url(), impatient, "连接服务器超时", "Read"},
      {"hung up", hangingUp.url(), usual, "与服务器的连接中断",
       // The hang-up breaks the write of the request or the read of the reply.
       "no reply from"},
      // TLS spoken to the game server, which speaks plain HTTP.
      {"no trusted certificate", "https" + server.substr(server.find(':')), usual,
       "服务器证书未通过验证", "SSL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    global::url = c.url;
    // Applied for each case, so the 300 ms timeout meant for the silent peer does not carry over
    // to the next one.
    http().setSettings(c.settings);
    for (const char* panel : {"register", "login"}) {
      SCOPED_TRACE(panel);
      engine::Log::Capture log;
      object("Canvas/登入/error").setActive(false);
      submit(panel, "yunxi", "qingfeng-7");
      EXPECT_TRUE(active("Canvas/登入/error"));
      EXPECT_EQ(errorText(), c.told);
      EXPECT_TRUE(log.contains(engine::Log::Level::Error, "call to " + c.url)) << c.url;
      EXPECT_TRUE(log.contains(engine::Log::Level::Error, c.logged)) << c.logged;
    }
  }
}

// The game info that decides the next page, from a server that writes some fields otherwise.
TEST_F(LoginFailureWords, AGameInfoReplyIsReadForWhatTheLoginUsesAndOtherwiseSaysSo) {
  expectLogError("unreadable reply from");
  const struct {
    const char* what;
    std::string user;
    // True when the login must reach the main page, false when it must stay and show the error.
    bool entered;
  } cases[] = {
      {"bookkeeping as numbers", R"({"loginDate":1700000000,"updateTime":5,"registerFinish":"1"})",
       true},
      {"the deciding field as a text", R"({"absorbExp":"10","registerFinish":"0"})", false},
  };
  firstFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Server stub;
    stub.Post("/login", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"({"code":200,"msg":"ok","token":"t"})", "application/json");
    });
    stub.Get("/getGameInfo", [&c](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"({"code":200,"msg":"ok","user":)" + c.user + "}", "application/json");
    });
    const int port = stub.bind_to_any_port("127.0.0.1");
    std::thread serving([&stub] { stub.listen_after_bind(); });
    // The stub has to be running before the form is submitted, and before stop is called, or the
    // join below might never return.
    while (!stub.is_running()) {
      std::this_thread::yield();
    }
    global::url = "http://127.0.0.1:" + std::to_string(port);
    engine::Log::Capture log;
    // The first case ends on the main page, so each case goes back to the login page before
    // submitting.
    uiControl::Instance().jumpPage("登入");
    object("Canvas/登入/error").setActive(false);
    submit("login", "yunxi", "qingfeng-7");
    // Stopped and joined before the checks, since the thread uses the stub and destroying a
    // joinable thread ends the process.
    stub.stop();
    serving.join();

    EXPECT_EQ(active("Canvas/主页"), c.entered);
    EXPECT_EQ(active("Canvas/登入/error"), !c.entered);
    if (!c.entered) {
      EXPECT_EQ(errorText(), "服务器的答复无法读取");
      // The log names the offending field by its path, while the player sees just the general
      // sentence.
      EXPECT_TRUE(log.contains(engine::Log::Level::Error, "user.absorbExp"));
    }
  }
}

}  // namespace
