/*
 * Turns a failed server call into text for the player and logs the technical detail. Pending asks
 * of() first and parses the body only when that returns nothing; unreadable() serves a parse that
 * then fails.
 */
#include "api/CallFailure.h"

#include "api/Result.h"
#include "core/RecordJson.h"
#include "platform/HttpResponse.h"
#include "platform/Log.h"

namespace {

std::string transportText(engine::HttpResponse::Failure failure) {
  using Failure = engine::HttpResponse::Failure;
  switch (failure) {
    case Failure::BadUrl:
      return "服务器地址有误";
    case Failure::Connect:
      return "无法连接服务器";
    case Failure::Timeout:
      return "连接服务器超时";
    case Failure::Tls:
      return "服务器证书未通过验证";
    // These leave the switch for the general text below it.
    case Failure::None:
    case Failure::Transfer:
    case Failure::Cancelled:
      break;
  }
  return "与服务器的连接中断";
}

}  // namespace

std::optional<std::string> CallFailure::of(const std::string& uri,
                                           const engine::HttpResponse& response) {
  if (response.transportFailed()) {
    engine::Log::error("call to " + uri + " failed: " + response.error);
    return transportText(response.failure);
  }
  // Anything below 400 passes, so a 302 also returns nothing here and its body goes on to be
  // parsed.
  if (response.status < 400) {
    return std::nullopt;
  }
  // The server's own words when its refusal carries them.
  JsonResult<Result> refusal = RecordJson::fromText<Result>(
      response.body, [](const std::string& path) { return path == "msg"; });
  // Only msg is read. A body that does not parse leaves this empty, as an empty msg does, so a 502
  // with an HTML page yields 服务器出错（502）.
  const std::string said = refusal ? refusal.value->msg : std::string();
  engine::Log::error("call to " + uri + " answered HTTP " + std::to_string(response.status) +
                     (said.empty() ? std::string() : " " + said));
  return said.empty() ? "服务器出错（" + std::to_string(response.status) + "）" : said;
}

std::string CallFailure::unreadable(const std::string& uri, const std::string& detail) {
  engine::Log::error("unreadable reply from " + uri + ": " + detail);
  return "服务器的答复无法读取";
}
