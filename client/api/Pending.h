#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "api/CallFailure.h"
#include "api/ReplyReads.h"
#include "core/RecordJson.h"
#include "platform/Http.h"
#include "platform/HttpResponse.h"

class ApiClient;

// The pending result of a server call, to which a reply handler and optionally a failure
// handler are attached right after the call:
//   ApiClient::Post<Result>(api.addPoint).Then([](const Result& r) { ... });
// Both run on the main thread. The reply handler gets the reply parsed into T when the HTTP
// status is below 400, reading only the fields the game reads from that endpoint (ReplyReads).
// A transport failure, a status of 400 or more or an unreadable reply is logged and goes to the
// failure handler in the player's words (CallFailure); so does the message of an exception
// thrown by the reply handler. Without a failure handler it is dropped.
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

  engine::Http::Continuation continuation(std::string uri) const {
    return [state = state_, uri = std::move(uri)](const engine::HttpResponse& response) {
      settle(*state, uri, response);
    };
  }

  static void settle(const State& state, const std::string& uri,
                     const engine::HttpResponse& response) {
    if (auto failure = CallFailure::of(uri, response)) {
      fail(state, *failure);
      return;
    }
    JsonResult<T> reply = RecordJson::fromText<T>(response.body, ReplyReads::of(uri));
    if (!reply) {
      fail(state, CallFailure::unreadable(uri, reply.error));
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

  static void fail(const State& state, const std::string& message) {
    if (state.failure) {
      state.failure(message);
    }
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};
