/*
 * Hands each call to the current engine's HTTP service; a description without a body is posted as
 * empty text.
 */
#include "api/ApiClient.h"

#include <utility>

#include "platform/Engine.h"

void ApiClient::post(const ApiRequest& request, engine::Http::Continuation then) {
  engine::Engine::current().http().post(request.uri, request.bodyText().value_or(""),
                                        "application/json", std::move(then));
}

void ApiClient::get(const std::string& uri, engine::Http::Continuation then) {
  engine::Engine::current().http().get(uri, std::move(then));
}
