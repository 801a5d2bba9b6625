#pragma once

#include <string>

#include "api/ApiRequest.h"
#include "api/Pending.h"
#include "platform/Http.h"

// Server calls through the engine's HTTP service. Each call carries the service's default
// headers (the bearer token after login), runs on a worker thread and returns at once; no
// retries.
class ApiClient {
 public:
  // POSTs the description's body, serialised now, as "application/json".
  template <class T>
  static Pending<T> Post(const ApiRequest& request) {
    Pending<T> pending;
    post(request, pending.continuation(request.uri));
    return pending;
  }

  // GETs the URI, without a body.
  template <class T>
  static Pending<T> Get(const std::string& uri) {
    Pending<T> pending;
    get(uri, pending.continuation(uri));
    return pending;
  }

 private:
  static void post(const ApiRequest& request, engine::Http::Continuation then);
  static void get(const std::string& uri, engine::Http::Continuation then);
};
