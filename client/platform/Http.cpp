#include "platform/Http.h"

#include <pthread.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "platform/HttpResponse.h"
#include "platform/Log.h"

namespace engine {

struct Http::Request {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  std::string body;
  std::string contentType;
  std::map<std::string, std::string> headers;
  HttpSettings settings;
  Continuation then;
};

struct Http::Pool {
  std::mutex mutex;
  std::condition_variable workAvailable;
  std::condition_variable workerIdle;
  std::deque<Request> waiting;
  // The Authorization headers of the requests in flight: a player's calls go out one at a time,
  // in the order they were made, so that each reaches the server after those before it.
  std::set<std::string> busyPlayers;
  // The clients of the requests in flight, so that shutdown can abort them.
  std::set<httplib::Client*> inFlight;
  int busy = 0;
  bool stopping = false;
  std::vector<std::pair<Continuation, HttpResponse>> finished;
  std::vector<std::thread> workers;

  void work();
  // The first waiting request that may start now; end() when there is none.
  std::deque<Request>::iterator startable();
  HttpResponse perform(const Request& request);
};

namespace {

struct Target {
  std::string origin;  // scheme, host and port
  std::string path;    // with the query, never empty
};

std::optional<Target> splitUrl(const std::string& url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) {
    return std::nullopt;
  }
  const std::string scheme = url.substr(0, schemeEnd);
  if (scheme != "http" && scheme != "https") {
    return std::nullopt;
  }
  const auto hostBegin = schemeEnd + 3;
  const auto pathBegin = url.find_first_of("/?#", hostBegin);
  if (pathBegin == hostBegin || hostBegin >= url.size()) {
    return std::nullopt;
  }
  Target target;
  target.origin = url.substr(0, pathBegin);
  target.path = pathBegin == std::string::npos ? "/" : url.substr(pathBegin);
  if (target.path.front() != '/') {
    target.path.insert(0, "/");
  }
  return target;
}

HttpResponse failed(HttpResponse::Failure failure, std::string error) {
  HttpResponse response;
  response.failure = failure;
  response.error = std::move(error);
  return response;
}

// The kind of a failed call. The client reports a connection, read or write that ran out of
// time like one that failed, so the time the call took tells them apart.
HttpResponse::Failure failureOf(httplib::Error error, std::chrono::steady_clock::duration took,
                                const HttpSettings& settings) {
  switch (error) {
    case httplib::Error::ConnectionTimeout:
      return HttpResponse::Failure::Timeout;
    case httplib::Error::Connection:
    case httplib::Error::BindIPAddress:
      return took >= settings.connectTimeout ? HttpResponse::Failure::Timeout
                                             : HttpResponse::Failure::Connect;
    case httplib::Error::Read:
      return took >= settings.readTimeout ? HttpResponse::Failure::Timeout
                                          : HttpResponse::Failure::Transfer;
    case httplib::Error::Write:
      return took >= settings.writeTimeout ? HttpResponse::Failure::Timeout
                                           : HttpResponse::Failure::Transfer;
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts:
    case httplib::Error::SSLServerVerification:
      return HttpResponse::Failure::Tls;
    case httplib::Error::Canceled:
      return HttpResponse::Failure::Cancelled;
    default:
      return HttpResponse::Failure::Transfer;
  }
}

void applyTimeouts(httplib::Client& client, const HttpSettings& settings) {
  const auto split = [](std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
    return std::pair<time_t, time_t>(seconds.count(), micros.count());
  };
  const auto [connectSeconds, connectMicros] = split(settings.connectTimeout);
  const auto [readSeconds, readMicros] = split(settings.readTimeout);
  const auto [writeSeconds, writeMicros] = split(settings.writeTimeout);
  client.set_connection_timeout(connectSeconds, connectMicros);
  client.set_read_timeout(readSeconds, readMicros);
  client.set_write_timeout(writeSeconds, writeMicros);
}

// A player's calls are those that carry the player's Authorization header.
std::optional<std::string> playerOf(const std::map<std::string, std::string>& headers) {
  const auto found = headers.find("Authorization");
  return found == headers.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace

HttpResponse Http::Pool::perform(const Request& request) {
  const auto target = splitUrl(request.url);
  if (!target) {
    return failed(HttpResponse::Failure::BadUrl, "not an http:// or https:// URL");
  }
  std::optional<httplib::Client> client;
  try {
    client.emplace(target->origin);
  } catch (const std::exception& failure) {
    return failed(HttpResponse::Failure::BadUrl, std::string("bad URL: ") + failure.what());
  }
  if (!client->is_valid()) {
    return failed(HttpResponse::Failure::BadUrl, "bad URL");
  }
  applyTimeouts(*client, request.settings);
  client->enable_server_certificate_verification(true);
  if (!request.settings.caCertificatesFile.empty()) {
    client->set_ca_cert_path(request.settings.caCertificatesFile);
  }
  {
    std::lock_guard lock(mutex);
    if (stopping) {
      return failed(HttpResponse::Failure::Cancelled, "cancelled");
    }
    inFlight.insert(&*client);
  }
  const httplib::Headers headers(request.headers.begin(), request.headers.end());
  const auto started = std::chrono::steady_clock::now();
  httplib::Result result =
      request.method == Request::Method::Post
          ? client->Post(target->path, headers, request.body, request.contentType)
          : client->Get(target->path, headers);
  {
    std::lock_guard lock(mutex);
    inFlight.erase(&*client);
  }
  if (!result) {
    const auto took = std::chrono::steady_clock::now() - started;
    return failed(
        failureOf(result.error(), took, request.settings),
        "no reply from " + target->origin + ": " + httplib::to_string(result.error()) + " after " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
            " ms");
  }
  HttpResponse response;
  response.status = result->status;
  response.body = std::move(result->body);
  return response;
}

std::deque<Http::Request>::iterator Http::Pool::startable() {
  return std::find_if(waiting.begin(), waiting.end(), [this](const Request& request) {
    const auto player = playerOf(request.headers);
    return !player || busyPlayers.count(*player) == 0;
  });
}

void Http::Pool::work() {
  // Shutdown aborts a call by shutting its socket down, which can land between the library's
  // check and its write: the write then fails with EPIPE, and the SIGPIPE it raises must stay
  // pending on this thread instead of ending the program.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  pthread_setname_np(pthread_self(), "http-worker");
  std::unique_lock lock(mutex);
  for (;;) {
    workAvailable.wait(lock, [this] { return stopping || startable() != waiting.end(); });
    if (stopping) {
      return;
    }
    const auto next = startable();
    Request request = std::move(*next);
    waiting.erase(next);
    const auto player = playerOf(request.headers);
    if (player) {
      busyPlayers.insert(*player);
    }
    ++busy;
    lock.unlock();
    HttpResponse response;
    try {
      response = perform(request);
    } catch (const std::exception& failure) {
      response =
          failed(HttpResponse::Failure::Transfer, std::string("request failed: ") + failure.what());
    }
    lock.lock();
    // Even after a shutdown the continuation is handed back, so that it is destroyed on the
    // main thread with the rest.
    finished.emplace_back(std::move(request.then), std::move(response));
    --busy;
    if (player) {
      busyPlayers.erase(*player);
      // The player's next call may now go, on whichever worker is free.
      workAvailable.notify_all();
    }
    workerIdle.notify_all();
  }
}

Http::Http(HttpSettings settings)
    : settings_(std::move(settings)), pool_(std::make_unique<Pool>()) {
  const int workers = settings_.workers > 0 ? settings_.workers : 1;
  for (int i = 0; i < workers; ++i) {
    pool_->workers.emplace_back([pool = pool_.get()] { pool->work(); });
  }
}

Http::~Http() {
  shutdown();
}

void Http::setDefaultHeader(const std::string& name, const std::string& value) {
  defaultHeaders_[name] = value;
}

void Http::clearDefaultHeaders() {
  defaultHeaders_.clear();
}

void Http::setSettings(const HttpSettings& settings) {
  const int workers = settings_.workers;
  settings_ = settings;
  settings_.workers = workers;
}

void Http::post(const std::string& url, std::string body, const std::string& contentType,
                Continuation then) {
  Request request;
  request.method = Request::Method::Post;
  request.url = url;
  request.body = std::move(body);
  request.contentType = contentType;
  request.then = std::move(then);
  enqueue(std::move(request));
}

void Http::get(const std::string& url, Continuation then) {
  Request request;
  request.url = url;
  request.then = std::move(then);
  enqueue(std::move(request));
}

void Http::enqueue(Request request) {
  request.headers = defaultHeaders_;
  request.settings = settings_;
  std::lock_guard lock(pool_->mutex);
  if (pool_->stopping) {
    Log::error("HTTP request after shutdown dropped: " + request.url);
    return;
  }
  pool_->waiting.push_back(std::move(request));
  pool_->workAvailable.notify_one();
  ++outstanding_;
}

void Http::runContinuations() {
  std::vector<std::pair<Continuation, HttpResponse>> due;
  {
    std::lock_guard lock(pool_->mutex);
    if (pool_->stopping) {
      return;
    }
    due.swap(pool_->finished);
  }
  for (auto& [then, response] : due) {
    --outstanding_;
    if (!then) {
      continue;
    }
    try {
      then(response);
    } catch (const std::exception& failure) {
      Log::error(std::string("HTTP continuation failed: ") + failure.what());
    }
  }
}

void Http::shutdown() {
  std::deque<Request> dropped;
  {
    std::unique_lock lock(pool_->mutex);
    if (pool_->stopping && pool_->workers.empty()) {
      return;
    }
    pool_->stopping = true;
    dropped.swap(pool_->waiting);
    pool_->workAvailable.notify_all();
    // A client can be registered just before its request starts, when stopping it does
    // nothing yet; so keep stopping until every worker is idle.
    while (pool_->busy > 0) {
      for (httplib::Client* client : pool_->inFlight) {
        client->stop();
      }
      pool_->workerIdle.wait_for(lock, std::chrono::milliseconds(10));
    }
  }
  for (std::thread& worker : pool_->workers) {
    worker.join();
  }
  pool_->workers.clear();
  std::lock_guard lock(pool_->mutex);
  pool_->finished.clear();
  outstanding_ = 0;
}

}  // namespace engine
