#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "api/Result.h"
#include "core/RecordJson.h"
#include "platform/Http.h"
#include "platform/HttpResponse.h"

class ApiClient;

// The pending result of a server call, to which a reply handler and optionally a failure
// handler are attached right after the call:
//   ApiClient::Post<Result>(api.addPoint).Then([](const Result& r) { ... });
// Both run on the main thread. The reply handler gets the reply parsed into T when the HTTP
// status is below 400; a transport failure, a status of 400 or more, an unreadable reply or an
// exception thrown by the reply handler goes to the failure handler with its message, or is
// dropped when there is none.
template <class T>
class Pending {
 public:
  using ReplyHandler = std::function<void(const T&)>;
  using FailureHandler = std::function<void(const std::string& message)>;

  Pending& Then(ReplyHandler handler) {
    state_->reply = std::move(handler);
    return *this;
  }
  Pending& Catch(FailureHandler handler) {
    state_->failure = std::move(handler);
    return *this;
  }

 private:
  friend class ApiClient;

  struct State {
    ReplyHandler reply;
    FailureHandler failure;
  };

  engine::Http::Continuation continuation() const {
    return [state = state_](const engine::HttpResponse& response) { settle(*state, response); };
  }

  static void settle(const State& state, const engine::HttpResponse& response) {
    if (response.transportFailed()) {
      fail(state, response.error);
      return;
    }
    if (response.status >= 400) {
      fail(state, statusFailure(response));
      return;
    }
    JsonResult<T> reply = RecordJson::fromText<T>(response.body);
    if (!reply) {
      fail(state, "unreadable reply: " + reply.error);
      return;
    }
    if (!state.reply) {
      return;
    }
    try {
      state.reply(*reply.value);
    } catch (const std::exception& failure) {
      fail(state, failure.what());
    } catch (...) {
      fail(state, "the reply handler failed");
    }
  }

  // "HTTP 400", followed by the server's own msg when its reply carries one.
  static std::string statusFailure(const engine::HttpResponse& response) {
    std::string message = "HTTP " + std::to_string(response.status);
    JsonResult<Result> refusal = RecordJson::fromText<Result>(response.body);
    if (refusal && !refusal.value->msg.empty()) {
      message += " " + refusal.value->msg;
    }
    return message;
  }

  static void fail(const State& state, const std::string& message) {
    if (state.failure) {
      state.failure(message);
    }
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};
