/*
 * Checks the HTTP client against servers on the loopback address: what is sent, how replies and
 * failures are reported, the order of calls, certificate checks and shutdown. Workers carry out
 * the calls on their own threads, while a reply's continuation waits until the test calls
 * runContinuations() or steps an engine. Tests therefore pump while they wait for a reply, and
 * merely poll while they wait for something a server thread does. Gates hold a call inside the
 * server, so orderings are forced and not left to timing.
 */
#include "platform/Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/Cloneable.h"
#include "platform/HttpResponse.h"
#include "platform/Log.h"
#include "support/LoopbackPeer.h"
#include "support/RefusingPort.h"
#include "support/ScopedEngine.h"
#include "support/TempFolder.h"

namespace {

using engine::Http;
using engine::HttpResponse;

// What the test server saw of one request.
struct Seen {
  std::string method;
  std::string path;
  std::string body;
  std::string contentType;
  // Empty when the header was absent, which differs from a header sent with no value.
  std::optional<std::string> authorization;
  std::optional<std::string> extra;
};

// A gate that handlers wait at until the test opens it; opening twice is harmless.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits at most a generous bound so that a broken test fails instead of hanging.
  bool wait() {
    std::unique_lock lock(mutex_);
    // Returns at once if the gate is already open, so it doesn't matter whether open() or wait()
    // comes first. False means the bound ran out.
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// An httplib server on an ephemeral loopback port: "/echo" records what it got and answers
// "ok"; "/status/N" answers with status N; "/wait" answers once its gate is opened.
class TestServer {
 public:
  TestServer() {
    // Runs on the server's threads, hence the lock around seen_, which the test thread reads.
    const auto record = [this](const httplib::Request& request, httplib::Response& response) {
      Seen seen{request.method, request.path,
                request.body,   request.get_header_value("Content-Type"),
                std::nullopt,   std::nullopt};
      if (request.has_header("Authorization")) {
        seen.authorization = request.get_header_value("Authorization");
      }
      if (request.has_header("X-Extra")) {
        seen.extra = request.get_header_value("X-Extra");
      }
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(seen);
      }
      // The path comes without its query, so "/echo?x=1" is also answered with "ok:/echo".
      response.set_content("ok:" + request.path, "text/plain");
    };
    server_.Get("/echo", record);
    server_.Post("/echo", record);
    server_.Get(R"(/status/(\d+))",
                [](const httplib::Request& request, httplib::Response& response) {
                  response.status = std::stoi(request.matches[1]);
                  response.set_content(R"({"code":0,"msg":"refused"})", "application/json");
                });
    server_.Get("/wait", [this](const httplib::Request&, httplib::Response& response) {
      // Set before waiting, so a test that sees it knows the call is being held. This route adds
      // nothing to seen_, and the tests count on that.
      entered_ = true;
      gate_.wait();
      response.set_content("late", "text/plain");
    });
    // Binding happens before the thread starts, so the port chosen by the system is known when the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
      std::this_thread::yield();
    }
  }
  ~TestServer() {
    // Opened first, because a handler still waiting at the gate would keep the server from
    // finishing, and the join would last until the gate's bound ran out.
    gate_.open();
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  // Returns a copy made under the lock, so the caller can inspect it while handlers go on
  // recording.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  Gate& gate() { return gate_; }
  bool entered() const { return entered_; }
  httplib::Server& server() { return server_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
  Gate gate_;
  // Written by a server thread and polled by the test thread. It stays set after the first call.
  std::atomic<bool> entered_{false};
};

// Runs due continuations until done holds; bounded so that a lost reply fails the test.
bool pumpUntil(const std::function<void()>& pump, const std::function<bool()>& done) {
  // Up to 20000 rounds of at least a millisecond give a limit of 20 seconds or more. done is asked
  // before the first pump, so nothing runs if it already holds.
  for (int i = 0; i < 20000 && !done(); ++i) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

bool pumpUntil(Http& http, const std::function<bool()>& done) {
  return pumpUntil([&http] { http.runContinuations(); }, done);
}

// Runs no continuations. It suits conditions that other threads bring about, but waiting here for
// a reply would use up the whole limit.
template <class Predicate>
bool spinUntil(Predicate done) {
  for (int i = 0; i < 20000 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

TEST(Http, SendsBodyContentTypeAndTheDefaultHeadersAsTheyStoodAtTheCall) {
  TestServer server;
  Http http;
  http.setDefaultHeader("Authorization", "Bearer old");
  // Setting the same name again replaces the value. The server must see one token, the newer one.
  http.setDefaultHeader("Authorization", "Bearer abc");
  http.setDefaultHeader("X-Extra", "1");
  std::vector<HttpResponse> replies;
  const auto keep = [&replies](const HttpResponse& response) { replies.push_back(response); };

  http.post(server.url("/echo"), R"({"a":1})", "application/json", keep);
  // Clearing after the call must not strip the headers of the request already made.
  http.clearDefaultHeaders();
  EXPECT_TRUE(http.defaultHeaders().empty());
  // Each reply is awaited before the next call, so the entries in seen() have a fixed order.
  ASSERT_TRUE(pumpUntil(http, [&] { return replies.size() == 1; }));
  http.setDefaultHeader("Authorization", "Bearer abc");
  http.get(server.url("/echo?x=1"), keep);
  ASSERT_TRUE(pumpUntil(http, [&] { return replies.size() == 2; }));
  http.clearDefaultHeaders();
  http.get(server.url("/echo"), keep);
  ASSERT_TRUE(pumpUntil(http, [&] { return replies.size() == 3; }));

  const std::vector<Seen> seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, R"({"a":1})");
  EXPECT_EQ(seen[0].contentType, "application/json");
  EXPECT_EQ(seen[0].authorization, "Bearer abc");
  EXPECT_EQ(seen[0].extra, "1");
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].body, "");
  EXPECT_EQ(seen[1].authorization, "Bearer abc");
  EXPECT_EQ(seen[1].extra, std::nullopt);
  EXPECT_EQ(seen[2].authorization, std::nullopt);
  for (const HttpResponse& reply : replies) {
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "ok:/echo");
    EXPECT_FALSE(reply.transportFailed());
  }
}

TEST(Http, CallsOverlapAndRepliesArriveInTheOrderTheyFinish) {
  TestServer server;
  Http http;
  std::vector<std::string> order;
  http.get(server.url("/wait"), [&order](const HttpResponse& r) { order.push_back(r.body); });
  // Makes sure the first call is inside the handler before the second is made.
  ASSERT_TRUE(spinUntil([&] { return server.entered(); }));
  // The first call is still held by the server; the second must not wait behind it.
  http.get(server.url("/echo"), [&](const HttpResponse& r) {
    order.push_back(r.body);
    // The held call is released from the second call's continuation. "late" can come second only
    // if the echo got through while the first was held. Neither call has an Authorization header,
    // so they are not queued behind each other.
    server.gate().open();
  });
  ASSERT_TRUE(pumpUntil(http, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"ok:/echo", "late"}));
  EXPECT_EQ(http.outstanding(), 0u);
}

// A player's later call must not reach the server before an earlier one: parallel connections
// could deliver it first. Another player's call still overlaps.
TEST(Http, OnePlayersCallsGoOutOneAtATimeInTheOrderMade) {
  TestServer server;
  Http http;
  std::vector<std::string> order;
  const auto keep = [&order](const HttpResponse& r) { order.push_back(r.body); };
  http.setDefaultHeader("Authorization", "Bearer a");
  http.get(server.url("/wait"), keep);
  ASSERT_TRUE(spinUntil([&] { return server.entered(); }));
  // Carries the same Authorization value as the held call and must stay unsent until that one has
  // finished. The value is what tells players apart, as the next call with "Bearer b" shows.
  http.post(server.url("/echo"), "after the wait", "text/plain", keep);
  http.setDefaultHeader("Authorization", "Bearer b");
  http.get(server.url("/echo"), keep);
  ASSERT_TRUE(pumpUntil(http, [&] { return order.size() == 1; }));
  // Only the other player's call has got through while the first is held.
  const std::vector<Seen> held = server.seen();
  ASSERT_FALSE(held.empty());
  // The held call is not recorded itself, so a second entry here would mean that the queued post
  // had overtaken it.
  EXPECT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].authorization, "Bearer b");

  server.gate().open();
  ASSERT_TRUE(pumpUntil(http, [&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"ok:/echo", "late", "ok:/echo"}));
  const std::vector<Seen> seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].body, "after the wait");
  EXPECT_EQ(http.outstanding(), 0u);
}

// Any answer from the server counts as a reply, whatever its status. A transport failure means
// that no usable answer came.
TEST(Http, ErrorStatusesAreRepliesWithTheirBody) {
  TestServer server;
  Http http;
  for (int status : {400, 401, 404, 500}) {
    std::optional<HttpResponse> reply;
    http.get(server.url("/status/" + std::to_string(status)),
             [&reply](const HttpResponse& r) { reply = r; });
    ASSERT_TRUE(pumpUntil(http, [&] { return reply.has_value(); })) << status;
    EXPECT_EQ(reply->status, status);
    EXPECT_EQ(reply->body, R"({"code":0,"msg":"refused"})");
    EXPECT_FALSE(reply->transportFailed()) << status;
  }
  std::optional<HttpResponse> unknown;
  http.get(server.url("/nowhere"), [&unknown](const HttpResponse& r) { unknown = r; });
  ASSERT_TRUE(pumpUntil(http, [&] { return unknown.has_value(); }));
  EXPECT_EQ(unknown->status, 404);
}

TEST(Http, TransportFailuresReachTheContinuationOnceWithAReason) {
  RefusingPort closed;
  ASSERT_NE(closed.port(), 0);
  const int closedPort = closed.port();
  TestServer plain;
  using Failure = HttpResponse::Failure;
  struct Case {
    std::string url;
    Failure failure;
  };
  // Connect needs a port that refuses. The bad URLs are an unsupported scheme, a missing scheme, a
  // missing host and an empty string. They too are reported through the continuation, with a
  // reason and status 0.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/echo", Failure::Connect},
      // TLS spoken to a server that answers plain HTTP.
      {"https://127.0.0.1:" + std::to_string(plain.port()) + "/echo", Failure::Tls},
      {"ftp://127.0.0.1/echo", Failure::BadUrl},
      {"127.0.0.1:8080/echo", Failure::BadUrl},
      {"http://", Failure::BadUrl},
      {"", Failure::BadUrl},
  };
  Http http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    int calls = 0;
    HttpResponse reply;
    http.post(c.url, "{}", "application/json", [&](const HttpResponse& r) {
      ++calls;
      reply = r;
    });
    ASSERT_TRUE(pumpUntil(http, [&] { return calls > 0; }));
    // One more round after the first call, so a continuation queued twice would be counted.
    http.runContinuations();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reply.failure, c.failure) << reply.error;
    EXPECT_FALSE(reply.error.empty());
    EXPECT_EQ(reply.status, 0);
  }
  // The failed handshake must not have reached the plain server as a request.
  EXPECT_TRUE(plain.seen().empty());
}

// Shutting down while a call is still writing its body (the peer reads nothing, so the write
// blocks) must end the call quietly: the abort would otherwise raise SIGPIPE in the worker and
// kill the program, as a game closed during an upload did.
TEST(Http, ShutdownDuringALargeUploadEndsTheCallAndTheProgramLives) {
  LoopbackPeer peer;
  ASSERT_NE(peer.port(), 0);
  Http http;
  int ran = 0;
  // 64 << 20 is 67,108,864 bytes, far more than the socket buffers take, so the worker is still
  // writing when the shutdown comes.
  http.post("http://127.0.0.1:" + std::to_string(peer.port()) + "/upload",
            std::string(64 << 20, 'x'), "application/json", [&ran](const HttpResponse&) { ++ran; });
  ASSERT_TRUE(peer.accept());
  // A received byte proves that the upload has begun. Without it the shutdown might hit a call
  // that had not yet started to write.
  ASSERT_FALSE(peer.receive(1).empty());
  http.shutdown();
  http.runContinuations();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(http.outstanding(), 0u);
}

// That abort can also land between the library's last check and its write, a window too narrow
// to hit on purpose: what keeps the program alive then is SIGPIPE blocked on every worker.
TEST(Http, EveryWorkerBlocksSigpipe) {
  engine::HttpSettings settings;
  settings.workers = 3;
  Http http(settings);
  const auto blocked = [] {
    int workers = 0;
    // Linux lists each thread of the process here, with its name and signal mask in a status file.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream status(task.path() / "status");
      std::string line;
      bool worker = false;
      unsigned long long mask = 0;
      while (std::getline(status, line)) {
        worker = worker || line == "Name:\thttp-worker";
        // The prefix is seven characters long and the mask follows in hexadecimal, after white
        // space that stoull skips.
        if (line.rfind("SigBlk:", 0) == 0) {
          mask = std::stoull(line.substr(7), nullptr, 16);
        }
      }
      if (worker) {
        // Signal n is bit n - 1 of the mask. SIGPIPE is 13 on Linux, so this tests bit 12, or
        // 0x1000. A thread counts as soon as it bears the name, so the signal has to be blocked by
        // then.
        EXPECT_NE(mask & (1ull << (SIGPIPE - 1)), 0u) << task.path();
        ++workers;
      }
    }
    return workers;
  };
  // Repeated, because the workers may still be starting when the constructor returns.
  EXPECT_TRUE(spinUntil([&] { return blocked() == 3; }));
}

TEST(Http, AReadTimeoutEndsACallTheServerNeverAnswers) {
  TestServer server;
  Http http;
  // Taken from the client and handed back with one field changed, so the other settings keep their
  // values.
  engine::HttpSettings settings = http.settings();
  settings.readTimeout = std::chrono::milliseconds(100);
  http.setSettings(settings);
  std::optional<HttpResponse> reply;
  // The gate opens only when the server goes away, so the reply can only be the timeout.
  http.get(server.url("/wait"), [&reply](const HttpResponse& r) { reply = r; });
  ASSERT_TRUE(pumpUntil(http, [&] { return reply.has_value(); }));
  EXPECT_EQ(reply->failure, HttpResponse::Failure::Timeout) << reply->error;
  EXPECT_EQ(reply->status, 0);
}

TEST(Http, ContinuationsRunOnlyInRunContinuationsOnItsThread) {
  TestServer server;
  Http http;
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  http.get(server.url("/echo"), [&](const HttpResponse&) {
    ranOn = std::this_thread::get_id();
    ran = true;
  });
  // The request has reached the server, yet nothing has pumped, so the continuation can't have run
  // however quickly the reply arrives.
  ASSERT_TRUE(spinUntil([&] { return server.seen().size() == 1; }));
  EXPECT_FALSE(ran);
  ASSERT_TRUE(pumpUntil(http, [&] { return ran.load(); }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(Http, AFailingContinuationIsLoggedAndTheOthersStillRun) {
  TestServer server;
  Http http;
  engine::Log::Capture log;
  bool thrown = false;
  int after = 0;
  http.get(server.url("/echo"), [&thrown](const HttpResponse&) {
    thrown = true;
    throw std::runtime_error("boom");
  });
  http.get(server.url("/echo"), [&after](const HttpResponse&) { ++after; });
  // The two replies may come in either order, so the wait covers both. The failed one must still
  // be taken off the outstanding count.
  ASSERT_TRUE(pumpUntil(http, [&] { return thrown && after == 1; }));
  EXPECT_EQ(http.outstanding(), 0u);
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "boom"));
}

TEST(Http, ShutdownAbortsCallsInFlightAndDropsEveryContinuation) {
  TestServer server;
  engine::HttpSettings settings;
  // A single worker keeps the second call in the queue while the first is held, so shutdown meets
  // one call in flight and one that was not sent. outstanding() counts both.
  settings.workers = 1;
  Http http(settings);
  int ran = 0;
  const auto count = [&ran](const HttpResponse&) { ++ran; };
  http.get(server.url("/wait"), count);
  // Queued behind the first on the only worker.
  http.get(server.url("/echo"), count);
  ASSERT_TRUE(spinUntil([&] { return server.entered(); }));
  EXPECT_EQ(http.outstanding(), 2u);

  http.shutdown();
  http.runContinuations();
  // A call made after shutdown is dropped without a continuation, and a second shutdown does no
  // harm.
  http.get(server.url("/echo"), count);
  http.shutdown();
  http.runContinuations();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(http.outstanding(), 0u);
  // The held route records nothing, so an empty list shows that neither echo was sent.
  EXPECT_TRUE(server.seen().empty());
}

// A self-signed certificate for 127.0.0.1 and its key, written as PEM files into a folder.
class SelfSignedCertificate {
 public:
  SelfSignedCertificate() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    // Valid from now for 86,400 seconds, which is one day.
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Using the subject as the issuer and signing with the certificate's own key is what makes it
    // self-signed.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // The URL names the server by address, and addresses are matched against an IP entry in this
    // extension. The context must be set up first, with the certificate as both issuer and
    // subject.
    X509_EXTENSION* altName =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(certificate, altName, -1);
    // X509_add_ext stored its own copy, so this one is still ours to free.
    X509_EXTENSION_free(altName);
    // Signed last, because the signature covers all the fields set above and a later change would
    // break it.
    X509_sign(certificate, key, EVP_sha256());
    FILE* out = std::fopen(certificatePath().c_str(), "w");
    PEM_write_X509(out, certificate);
    std::fclose(out);
    out = std::fopen(keyPath().c_str(), "w");
    // No cipher and no passphrase: the key is written unencrypted, so the server can load it
    // without asking.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
  std::string certificatePath() const { return (folder_ / "certificate.pem").string(); }
  std::string keyPath() const { return (folder_ / "key.pem").string(); }

 private:
  TempFolder folder_{"lingqi-tls"};
};

TEST(Http, HttpsVerifiesTheServerCertificate) {
  SelfSignedCertificate certificate;
  httplib::SSLServer server(certificate.certificatePath().c_str(), certificate.keyPath().c_str());
  // False if the certificate or the key could not be loaded.
  ASSERT_TRUE(server.is_valid());
  server.Get("/secret", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("token", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&server] { server.listen_after_bind(); });
  while (!server.is_running()) {
    std::this_thread::yield();
  }
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/secret";

  // Not signed by anyone the system trusts: refused before anything is sent.
  Http untrusting;
  std::optional<HttpResponse> refused;
  untrusting.get(url, [&refused](const HttpResponse& r) { refused = r; });
  ASSERT_TRUE(pumpUntil(untrusting, [&] { return refused.has_value(); }));
  EXPECT_EQ(refused->failure, HttpResponse::Failure::Tls) << refused->error;
  // The error text contains the name of the library's own error, which separates a rejected
  // certificate from other TLS failures, such as a peer that doesn't speak TLS.
  EXPECT_NE(refused->error.find("SSLServerVerification"), std::string::npos) << refused->error;

  engine::HttpSettings settings;
  // A self-signed certificate is its own root, so naming it as the authority is enough for the
  // check to pass.
  settings.caCertificatesFile = certificate.certificatePath();
  Http trusting(settings);
  std::optional<HttpResponse> accepted;
  trusting.get(url, [&accepted](const HttpResponse& r) { accepted = r; });
  ASSERT_TRUE(pumpUntil(trusting, [&] { return accepted.has_value(); }));
  EXPECT_FALSE(accepted->transportFailed()) << accepted->error;
  EXPECT_EQ(accepted->status, 200);
  EXPECT_EQ(accepted->body, "token");

  // Ends the accept loop so that the thread returns. The join has to come before server, which the
  // thread uses, goes out of scope.
  server.stop();
  serving.join();
}

// Records the late update of each frame, to place the continuations in the frame.
struct FrameProbe : engine::Cloneable<FrameProbe> {
  // Null until the test sets it, which has to happen before the first frame.
  std::vector<std::string>* calls = nullptr;

 protected:
  void lateUpdate() override { calls->push_back("late"); }
};

TEST(Http, TheEngineRunsContinuationsAfterLateUpdateAndNoneOnceItIsGone) {
  TestServer server;
  std::vector<std::string> calls;
  bool lateRan = false;
  {
    ScopedEngine engine;
    engine->scene().root().createChild("probe").addComponent<FrameProbe>().calls = &calls;
    engine->http().get(server.url("/echo"),
                       [&calls](const HttpResponse& r) { calls.push_back(r.body); });
    // done is asked after a whole step. If continuations ran ahead of the late update, "late"
    // would be the last entry after each step and this wait would fail. Asking for more than one
    // entry also makes the index below valid.
    ASSERT_TRUE(pumpUntil([&] { engine->step(0.01f); },
                          [&] { return calls.size() > 1 && calls.back() == "ok:/echo"; }));
    EXPECT_EQ(calls[calls.size() - 2], "late");

    // The engine leaves its scope while this call is held. The server and the captured variables
    // outlive it, so a continuation that wrongly ran would be noticed.
    engine->http().get(server.url("/wait"), [&lateRan](const HttpResponse&) { lateRan = true; });
    ASSERT_TRUE(spinUntil([&] { return server.entered(); }));
  }
  EXPECT_FALSE(lateRan);
}

}  // namespace
