/*
 * Starts the game server either as an object in this process or as a child program, and talks to
 * it over HTTP on loopback. The constructor used sets exactly one of inProcess_ and program_, and
 * the port, the address and stopping depend on which it is. Requests all pass through send(),
 * which makes a new client for each call, and the account helpers are built on post() and get().
 */
#include "support/ScopedServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "rules/LowestRoll.h"

ScopedServer::ScopedServer(const std::function<void(ServerSettings&)>& adjust)
    : folder_(std::in_place, "lingqi-server-test") {
  ServerSettings settings;
  // Port 0 lets the system choose a free port, which port() reports after the start.
  settings.port = 0;
  settings.databasePath = (folder_->path() / "game.db").string();
  // The clock reads offset_ at each call, so advance() acts on a running server: after advance(60)
  // it gives 1'800'000'060.
  settings.clock = [this] { return kStart + offset_.load(); };
  // Runs after the defaults are set, so that it can replace them.
  if (adjust) {
    adjust(settings);
  }
  inProcess_ = std::make_unique<GameServer>(settings);
  std::string error;
  EXPECT_TRUE(inProcess_->start(error)) << error;
}

ScopedServer::ScopedServer(const Program& program, const std::string& database) {
  std::vector<std::string> words = {
      LINGQI_SERVER_EXE, "--port", "0", "--database",
      database.empty() ? (program.folder / "game.db").string() : database};
  words.insert(words.end(), program.flags.begin(), program.flags.end());
  program_ = std::make_unique<ChildProgram>(words);
}

// The server stops before its folder goes.
ScopedServer::~ScopedServer() = default;

unsigned short ScopedServer::port() const {
  if (inProcess_) {
    return inProcess_->port();
  }
  return url().empty() ? 0 : program_->port();
}

std::string ScopedServer::url() const {
  if (inProcess_) {
    return "http://127.0.0.1:" + std::to_string(inProcess_->port());
  }
  // The program's first line names the address: "lingqi-server listening on http://HOST:PORT".
  const std::string& line = program_->firstLine();
  const auto at = line.find("http://");
  return at == std::string::npos ? "" : line.substr(at);
}

int ScopedServer::stop(int signal) {
  // An in-process server takes no signal: the answer is -1 and it runs on.
  return program_ ? program_->stop(signal) : -1;
}

ScopedServer::Answer ScopedServer::send(const std::string& method, const std::string& path,
                                        const std::string& body,
                                        const std::map<std::string, std::string>& headers) const {
  httplib::Client client("127.0.0.1", port());
  httplib::Request request;
  request.method = method;
  request.path = path;
  request.body = body;
  for (const auto& [name, value] : headers) {
    request.set_header(name, value);
  }
  if (!body.empty()) {
    request.set_header("Content-Type", "application/json");
  }
  auto result = client.send(request);
  Answer answer;
  // Without a reply the status stays 0 and the body null. A reply that is not JSON keeps its
  // status and gets a discarded body.
  if (result) {
    answer.status = result->status;
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
  }
  return answer;
}

ScopedServer::Answer ScopedServer::post(const std::string& path, const nlohmann::json& body,
                                        const std::string& token) const {
  std::map<std::string, std::string> headers;
  if (!token.empty()) {
    headers["Authorization"] = "Bearer " + token;
  }
  return send("POST", path, body.dump(), headers);
}

ScopedServer::Answer ScopedServer::get(const std::string& path, const std::string& token) const {
  std::map<std::string, std::string> headers;
  if (!token.empty()) {
    headers["Authorization"] = "Bearer " + token;
  }
  return send("GET", path, "", headers);
}

std::string ScopedServer::login(const std::string& username, const std::string& password) const {
  Answer answer =
      post("/login", {{"username", username}, {"password", password}, {"confirmPassword", ""}});
  // The code inside the JSON body decides, not the HTTP status. A refused login gives an empty
  // token, with which post() and get() send no Authorization header.
  return answer.body.value("code", 0) == 200 ? answer.body.value("token", "") : "";
}

std::string ScopedServer::newPlayer(const std::string& username,
                                    const std::string& nickName) const {
  // The password must equal the default of login(), since the call below passes none.
  post("/register",
       {{"username", username}, {"password", "secret1"}, {"confirmPassword", "secret1"}});
  std::string token = login(username);
  nlohmann::json character = lowestRoll(nickName);
  // A refusal is recorded as a test failure, but the token is still returned.
  EXPECT_EQ(post("/system/user/editGame", character, token).body.value("code", 0), 200);
  return token;
}

nlohmann::json ScopedServer::user(const std::string& token) const {
  // A reply without "user" gives an empty object, so callers can look up fields with defaults.
  return get("/getGameInfo", token).body.value("user", nlohmann::json::object());
}
