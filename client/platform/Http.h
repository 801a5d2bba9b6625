#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/HttpSettings.h"

namespace engine {

struct HttpResponse;

// HTTP and HTTPS requests on a small pool of worker threads. Each request carries the default
// headers as they stood when it was made; its continuation is queued and runs on the main
// thread in runContinuations. Requests that carry the same Authorization header (one player's)
// go out one at a time in the order made, since parallel connections can deliver a later one
// first; the others overlap. No retries. Everything but the workers is main-thread only.
class Http {
 public:
  using Continuation = std::function<void(const HttpResponse&)>;

  explicit Http(HttpSettings settings = {});
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;
  // Shuts down.
  ~Http();

  void setDefaultHeader(const std::string& name, const std::string& value);
  void clearDefaultHeaders();
  const std::map<std::string, std::string>& defaultHeaders() const { return defaultHeaders_; }

  // Timeouts apply to requests made afterwards; the worker count is fixed at construction.
  const HttpSettings& settings() const { return settings_; }
  void setSettings(const HttpSettings& settings);

  // url is a whole "http://" or "https://" URL with its path.
  void post(const std::string& url, std::string body, const std::string& contentType,
            Continuation then);
  void get(const std::string& url, Continuation then);

  // Runs the continuations of the requests finished so far, in the order they finished.
  void runContinuations();
  // Requests made whose continuations have not run yet.
  std::size_t outstanding() const { return outstanding_; }

  // Drops requests not started, aborts those in flight and waits for the workers; no
  // continuation runs afterwards and no request can be made. Safe to call twice.
  void shutdown();

 private:
  struct Request;
  struct Pool;

  void enqueue(Request request);

  HttpSettings settings_;
  std::map<std::string, std::string> defaultHeaders_;
  std::size_t outstanding_ = 0;
  std::unique_ptr<Pool> pool_;
};

}  // namespace engine
