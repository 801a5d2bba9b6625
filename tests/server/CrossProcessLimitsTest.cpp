/*
 * Checks that limits hold when two server programs share one database and fifty requests arrive at
 * once, where a check made in one program's memory would let too many through. Each entry of
 * kLimits prepares its players on a setup server, then hands back fifty calls and a way to count
 * successes. The fixture starts the programs and the setup server once for all rounds. The single
 * test body releases the calls together, split between the programs, and compares the count with
 * the allowed number.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "rules/LowestRoll.h"
#include "support/GameCluster.h"

using nlohmann::json;

namespace {

// The points round can build no more than 50 different requests (10 attributes times 5 splits), so
// a larger number would bring repeats there.
constexpr int kRequests = 50;
// The login round counts replies carrying exactly this text, so it has to match the server's
// wording; a reply from a locked name must read differently.
constexpr const char* kWrongPassword = "用户名或密码错误";

// The outcome of a call is the code inside the JSON body; 0 stands for a reply without one.
int codeOf(const ScopedServer::Answer& answer) {
  return answer.body.value("code", 0);
}

struct Call {
  std::string path;
  json body;
  std::string token;  // none for a login
};

// One limit's round: the fifty calls, and how many of them succeeded by their replies or by
// what the store holds afterwards.
struct Round {
  std::vector<Call> calls;
  // Runs after all calls have been answered. It may judge the replies or ignore them and ask the
  // store.
  std::function<int(const std::vector<ScopedServer::Answer>&)> successes;
};

// The players a round needs are made on a server of the test's own over the same database,
// whose clock stands two hours behind the programs': their last tick lies that far back.
using Prepare = std::function<Round(ScopedServer& setup, const std::string& name)>;

// The name serves as the test's suffix and as the user name of the round's players, so it must be
// unique and made of characters both accept. The allowed number is matched exactly: fewer
// successes fail the test as well.
struct Limit {
  const char* name;
  int allowed;
  Prepare prepare;
};

// A failed case names its limit rather than printing the struct's bytes.
void PrintTo(const Limit& limit, std::ostream* out) {
  *out << limit.name;
}

std::function<int(const std::vector<ScopedServer::Answer>&)> counting(
    const std::function<bool(const ScopedServer::Answer&)>& success) {
  return [success](const std::vector<ScopedServer::Answer>& answers) {
    int count = 0;
    for (const auto& answer : answers) {
      count += success(answer) ? 1 : 0;
    }
    return count;
  };
}

bool accepted(const ScopedServer::Answer& answer) {
  return codeOf(answer) == 200;
}

std::vector<Call> repeated(const Call& call) {
  return std::vector<Call>(kRequests, call);
}

// Ticks the setup server's clock on until the character owns 100, a breakthrough's cost.
void cultivate(ScopedServer& setup, const std::string& token) {
  // The clock has to move before each post, because a tick is credited only once its interval has
  // passed; the loop relies on that to end.
  while (setup.user(token)["hasExp"].get<int>() < 100) {
    setup.advance(5);
    setup.post("/system/user/sumExp", {{"level", -1}, {"levelName", ""}}, token);
  }
}

const json kBreakthrough = {{"level", 2}, {"levelName", "炼气二阶"}};

const Limit kLimits[] = {
    {"OneTickPerInterval", 1,
     [](ScopedServer& setup, const std::string& name) {
       std::string token = setup.newPlayer(name, "吐纳");
       // Level -1 with an empty name asks for a plain tick without a breakthrough.
       return Round{repeated({"/system/user/sumExp", {{"level", -1}, {"levelName", ""}}, token}),
                    [&setup, token](const std::vector<ScopedServer::Answer>&) {
                      // A tick that comes too early is also answered with 200, so replies cannot
                      // tell how many were credited. The store can: at 10 a tick, a balance of 10
                      // means one. The setup server is held by reference and must outlive the
                      // round.
                      return setup.user(token)["hasExp"].get<int>() / 10;
                    }};
     }},
    {"BreakthroughWithTheStoredEnergy", 1,
     [](ScopedServer& setup, const std::string& name) {
       std::string token = setup.newPlayer(name, "突破");
       cultivate(setup, token);
       // After the first success the character already has level 2 and has paid its 100, so each
       // repeat must be refused.
       return Round{repeated({"/system/user/sumExp", kBreakthrough, token}), counting(accepted)};
     }},
    {"PointsOnlyAsManyAsAllowed", 1,
     [](ScopedServer& setup, const std::string& name) {
       std::string token = setup.newPlayer(name, "加点");
       cultivate(setup, token);
       setup.advance(5);
       setup.post("/system/user/sumExp", kBreakthrough, token);
       const json base = setup.user(token);
       EXPECT_EQ(base["allowPoint"], 5);
       // Fifty different ways to spend all five points: once one is stored, every other
       // lowers an attribute it raised.
       std::vector<Call> calls;
       const std::vector<std::string> attributes = {"hp",  "mp", "dc1", "dc2", "mc1",
                                                    "mc2", "ac", "mac", "jlg", "mlg"};
       const int n = static_cast<int>(attributes.size());
       // Each request puts 5 - second points on one attribute and the rest on its neighbour.
       // Request 0 gives hp 5; request 10 gives hp 4 and mp 1; request 49 gives mlg 1 and,
       // wrapping round, hp 4.
       for (int i = 0; i < kRequests; ++i) {
         // Starting from the stored character keeps the other attributes at their present values,
         // so no request lowers one while none has been stored yet.
         json body = base;
         const int second = i / n;
         body[attributes[i % n]] = base[attributes[i % n]].get<int>() + 5 - second;
         body[attributes[(i + 1) % n]] = base[attributes[(i + 1) % n]].get<int>() + second;
         body["allowPoint"] = 0;
         calls.push_back({"/system/user/addPoint", body, token});
       }
       return Round{calls, counting(accepted)};
     }},
    {"TenAdViewsADay", 10,
     [](ScopedServer& setup, const std::string& name) {
       std::string token = setup.newPlayer(name, "观影");
       return Round{repeated({"/system/user/adRecord", {{"adCheck", true}}, token}),
                    counting([](const ScopedServer::Answer& answer) {
                      return accepted(answer) && answer.body.contains("data");
                    })};
     }},
    {"OneCharacterPerAccount", 1,
     [](ScopedServer& setup, const std::string& name) {
       setup.post("/register",
                  {{"username", name}, {"password", "secret1"}, {"confirmPassword", "secret1"}});
       std::string token = setup.login(name);
       std::vector<Call> calls;
       for (int i = 0; i < kRequests; ++i) {
         // Every call has a nickname of its own, so a name already taken cannot be what refuses
         // the other 49.
         calls.push_back({"/system/user/editGame", lowestRoll("角" + std::to_string(i)), token});
       }
       return Round{calls, counting(accepted)};
     }},
    {"AUniqueNickname", 1,
     [](ScopedServer& setup, const std::string& name) {
       std::vector<Call> calls;
       for (int i = 0; i < kRequests; ++i) {
         // Here each call comes from an account of its own, which leaves the shared nickname as
         // the only thing to collide on.
         const std::string account = name + std::to_string(i);
         setup.post(
             "/register",
             {{"username", account}, {"password", "secret1"}, {"confirmPassword", "secret1"}});
         calls.push_back({"/system/user/editGame", lowestRoll("同名"), setup.login(account)});
       }
       return Round{calls, counting(accepted)};
     }},
    {"FiveFailedLoginsLockTheName", 5,
     [](ScopedServer& setup, const std::string& name) {
       setup.post("/register",
                  {{"username", name}, {"password", "secret1"}, {"confirmPassword", "secret1"}});
       return Round{
           repeated({"/login",
                     {{"username", name}, {"password", "wrong-guess"}, {"confirmPassword", ""}},
                     ""}),
           counting([](const ScopedServer::Answer& answer) {
             return answer.body.value("msg", "") == kWrongPassword;
           })};
     }},
    {"AnItemIsDeletedOnce", 1,
     [](ScopedServer& setup, const std::string& name) {
       std::string token = setup.newPlayer(name, "弃剑");
       setup.post("/system/my/insertItem", {{"itemId", "30101"}, {"name", "青竹剑"}}, token);
       // The stored item is read back and sent whole, so all fifty calls name the same row.
       json item = setup.post("/system/my/searchItemById", json::object(), token).body["data"][0];
       return Round{repeated({"/system/my/deleteItem", item, token}), counting(accepted)};
     }},
};

// The programs run on the real clock, so the setup server's clock is placed relative to it.
double wallClock() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Two lingqi-server programs over one PostgreSQL database, shared by the rounds (each makes
// players of its own), and the setup server beside them.
class CrossProcessLimits : public ::testing::TestWithParam<Limit> {
 protected:
  static void SetUpTestSuite() {
    // One credited tick an hour: however slowly the fifty arrive, only one may be credited.
    cluster_ = std::make_unique<GameCluster>(
        2, std::vector<std::string>{"--tick-seconds", "3600", "--login-failure-limit", "1000",
                                    "--hash-queue", "64"});
    // Leaves setup_ null; the test body asserts that the cluster is ready before it touches either
    // pointer.
    if (!cluster_->ready()) {
      return;
    }
    const std::string database = cluster_->database();
    setup_ = std::make_unique<ScopedServer>([database](ServerSettings& settings) {
      settings.databasePath = database;
      // The rounds register their accounts through this one server, fifty of them for the nickname
      // round alone, which a small burst would refuse.
      settings.registrationsPerAddress.burst = 1000;
    });
    // The setup clock starts at kStart, so adding this difference puts it exactly 7200 seconds
    // behind now. That is more than the programs' 3600-second tick, so one tick is due at once and
    // the next not for another hour.
    setup_->advance(wallClock() - 2 * 3600 - ScopedServer::kStart);
  }
  static void TearDownTestSuite() {
    // The setup server works on the cluster's database, so it goes first.
    setup_.reset();
    cluster_.reset();
  }

  // Sends the calls at once, each on a thread of its own, alternately to either program.
  static std::vector<ScopedServer::Answer> sendTogether(const std::vector<Call>& calls) {
    // Sized before the threads start: each writes only its own element, which needs no lock and
    // keeps answers in the order of the calls.
    std::vector<ScopedServer::Answer> answers(calls.size());
    // The latch opens when as many threads have arrived as there are calls, so none sends before
    // all are running.
    std::latch start(static_cast<std::ptrdiff_t>(calls.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      threads.emplace_back([&, i] {
        // Even calls go to the first program and odd ones to the second, 25 each.
        const ScopedServer& program = cluster_->program(i % cluster_->size());
        start.arrive_and_wait();
        answers[i] = program.post(calls[i].path, calls[i].body, calls[i].token);
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    return answers;
  }

  // Static because the framework builds a new fixture object for each limit, while starting the
  // programs anew each time would be slow.
  static inline std::unique_ptr<GameCluster> cluster_;
  static inline std::unique_ptr<ScopedServer> setup_;
};

INSTANTIATE_TEST_SUITE_P(Limits, CrossProcessLimits, ::testing::ValuesIn(kLimits),
                         [](const ::testing::TestParamInfo<Limit>& limit) {
                           return std::string(limit.param.name);
                         });

}  // namespace

TEST_P(CrossProcessLimits, HoldsForFiftyRequestsAtOnceOverTwoPrograms) {
  ASSERT_TRUE(cluster_->ready());
  const Limit& limit = GetParam();
  Round round = limit.prepare(*setup_, limit.name);
  ASSERT_EQ(round.calls.size(), static_cast<std::size_t>(kRequests));
  const auto answers = sendTogether(round.calls);
  for (const auto& answer : answers) {
    // A refusal by a limit still comes with HTTP status 200. Any other status means the call
    // failed on the way, and must not pass for a refusal.
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
  }
  EXPECT_EQ(round.successes(answers), limit.allowed);
}
