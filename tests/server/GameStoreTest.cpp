/*
 * Checks the store's steps directly, without a server, on each database engine. A step is given a
 * rule as a lambda; the store hands the rule the current data, and the verdict the rule returns
 * decides whether its changes are kept. Tests therefore change the data inside the rule, return a
 * chosen verdict, and read the data back through a separate call. The fixture opens a fresh
 * database with two accounts before each test, and the tests address their characters as 1 and 2.
 * A last test, which needs no database, covers how a database address is described.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "common/metrics/MetricRegistry.h"
#include "game/rules/CharacterRules.h"
#include "game/store/GameStore.h"
#include "server/StoreEngine.h"
#include "support/TempFolder.h"

namespace {

// A store over a fresh database of each engine, its steps called from the test's thread.
class StoreSteps : public ::testing::TestWithParam<StoreEngine> {
 protected:
  // The store has to be opened before any step is called. The accounts are added in a fixed order
  // because the tests rely on the first having id 1 and the second id 2.
  void SetUp() override {
    store_ = GameStore::of(databaseOn(GetParam(), (folder_ / "game.db").string()), metrics_);
    std::string error;
    ASSERT_TRUE(store_->open(error)) << error;
    ASSERT_EQ(store_->addAccount("first", "hash", 0), true);
    ASSERT_EQ(store_->addAccount("second", "hash", 0), true);
  }
  void TearDown() override {
    // TearDown runs even if SetUp failed, so there may be no store to stop.
    if (store_) {
      store_->stop();
    }
  }

  // Names the account's character, as a creation does.
  std::optional<Verdict> name(std::int64_t account, const std::string& nick) {
    // The key is set to the name itself, so in these tests two names clash exactly when they are
    // equal.
    return store_->changeCharacter(account, [&](Character& c) {
      c.nickName = nick;
      c.nickKey = nick;
      return Verdict{200, "ok"};
    });
  }

  // Members are destroyed in reverse order: the store goes first, while the metrics it was given
  // and the folder holding its files still exist.
  TempFolder folder_{"lingqi-store"};
  MetricRegistry metrics_;
  std::unique_ptr<GameStore> store_;
};

TEST_P(StoreSteps, OneAccountPerName) {
  EXPECT_EQ(store_->addAccount("first", "other", 5), false);
  // Counting a login attempt returns the stored hash, which shows whether the refused second
  // account overwrote the first.
  auto attempt = store_->countLoginAttempt("first", "10.0.0.1", 5, AccountRules::kLoginGuard);
  ASSERT_TRUE(attempt);
  EXPECT_EQ(attempt->passwordHash, "hash") << "the first account stays as it was";
}

TEST_P(StoreSteps, KeepsACharacterChangeOnlyWhenTheRuleAcceptsIt) {
  struct Case {
    int code;
    std::int64_t kept;
  };
  // The rule adds 40 in every case, and only the code differs. With 200 the experience rises by
  // 40; with 400 or 429 the addition made inside the rule must be thrown away.
  const Case cases[] = {{200, 40}, {400, 0}, {429, 0}};
  for (const Case& k : cases) {
    // Read anew for each case, because the 40 kept by the first case stays in the database for the
    // later ones.
    std::int64_t before = store_->character(1)->hasExp;
    auto verdict = store_->changeCharacter(1, [&](Character& c) {
      c.hasExp += 40;
      return Verdict{k.code, "msg"};
    });
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->code, k.code);
    EXPECT_EQ(store_->character(1)->hasExp, before + k.kept) << k.code;
  }
}

TEST_P(StoreSteps, ANameWhoseKeyAnotherHoldsIsNotStored) {
  ASSERT_EQ(name(1, "青云")->code, 200);
  // The rule in name() answers 200 here, so the refusal must come from the store, which replaces
  // the rule's verdict with its own when the key is held by another character.
  auto taken = name(2, "青云");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->code, CharacterRules::kNameTaken.code);
  EXPECT_EQ(taken->msg, CharacterRules::kNameTaken.msg);
  EXPECT_EQ(store_->character(2)->nickName, "");
  EXPECT_EQ(name(2, "白鹤")->code, 200);
  EXPECT_EQ(name(1, "青云")->code, 200) << "a character keeps its own name";
}

TEST_P(StoreSteps, TheLootRuleSeesTheBagAndAddsOnlyWhatItAccepts) {
  // Starts at -1, which is no possible count, so a 0 afterwards proves that the rule was called
  // and was told of an empty bag.
  std::int64_t seen = -1;
  auto refused = store_->addItem(1, R"({"itemId":"30101"})", [&](Character&, std::int64_t held) {
    seen = held;
    return Verdict{403, "full"};
  });
  EXPECT_EQ(refused->code, 403);
  EXPECT_EQ(seen, 0);
  EXPECT_TRUE(store_->items(1)->empty());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(store_
                  ->addItem(1, R"({"itemId":"30101"})",
                            [&](Character& c, std::int64_t held) {
                              seen = held;
                              c.loot.tokens = 3;
                              return Verdict{200, "ok"};
                            })
                  ->code,
              200);
    // The count given to the rule leaves out the item being added: 0 on the first pass and 1 on
    // the second. The refused attempt before the loop must not have counted.
    EXPECT_EQ(seen, i);
  }
  EXPECT_EQ(store_->items(1)->size(), 2u);
  EXPECT_TRUE(store_->items(2)->empty());
  EXPECT_EQ(store_->character(1)->loot.tokens, 3) << "the character is kept with the item";
}

TEST_P(StoreSteps, TheItemRuleSeesTheStoredOwnerAndDoesWhatItSays) {
  ASSERT_EQ(store_
                ->addItem(1, R"({"itemId":"30101"})",
                          [](Character&, std::int64_t) {
                            return Verdict{200, "ok"};
                          })
                ->code,
            200);
  std::int64_t id = store_->items(1)->front().id;
  std::optional<StoredItem> seen;
  // Builds a rule that records the item it was shown and returns a fixed change. The change is
  // copied into the lambda, while the record is shared, so each call overwrites what the one
  // before it saw.
  auto rule = [&](const ItemRules::Change& change) {
    return [&seen, change](const std::optional<StoredItem>& item) {
      seen = item;
      return change;
    };
  };
  using Act = ItemRules::Change::Act;
  EXPECT_EQ(store_->changeItem(id, rule({{200, "ok"}, Act::wear, "1"}))->code, 200);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->owner, 1);
  EXPECT_EQ(seen->itemId, "30101");
  EXPECT_EQ(store_->items(1)->front().equip, "1");
  // The change asks for removal but carries a 404 verdict, so the verdict has to win over the act.
  EXPECT_EQ(store_->changeItem(id, rule({{404, "no"}, Act::remove, ""}))->code, 404);
  EXPECT_EQ(store_->items(1)->size(), 1u) << "a refused change does nothing";
  EXPECT_EQ(store_->changeItem(id, rule({{200, "ok"}, Act::remove, ""}))->code, 200);
  EXPECT_TRUE(store_->items(1)->empty());
  // Filled with an empty item first, so that finding none afterwards proves the rule ran and was
  // given no item.
  seen = StoredItem{};
  store_->changeItem(id, rule({{404, "no"}, Act::none, ""}));
  EXPECT_FALSE(seen) << "a deleted item is none";
}

// Submitted steps may run side by side; a limit the rule decides still holds, as each step sees
// the character as the step before it left it.
TEST_P(StoreSteps, ALimitHoldsUnderStepsSubmittedTogether) {
  // With 40 steps and a limit of 10, exactly 10 must be accepted. If two steps could both read a
  // count of 9, both would pass and the limit would be broken.
  constexpr int kLimit = 10;
  constexpr int kSteps = 40;
  std::atomic<int> accepted = 0;
  std::atomic<int> kept = 0;
  std::promise<void> allDone;
  std::atomic<int> left = kSteps;
  for (int i = 0; i < kSteps; ++i) {
    store_->submit(
        [&] {
          auto verdict = store_->changeCharacter(1, [](Character& c) {
            if (c.adCount >= kLimit) {
              return Verdict{403, "spent"};
            }
            ++c.adCount;
            return Verdict{200, "ok"};
          });
          if (verdict && verdict->accepted()) {
            ++accepted;
          }
        },
        [&](bool wasKept) {
          // A step refused by its rule still counts as kept, so 40 are expected here against 10
          // accepted. The count is raised before the countdown, so it is complete once the promise
          // is set.
          kept += wasKept ? 1 : 0;
          // The atomic decrement reaches 0 in one callback only, and a promise may be set just
          // once.
          if (--left == 0) {
            allDone.set_value();
          }
        });
  }
  // The steps and callbacks hold references to this test's local variables, so the test must not
  // go on to its end before the last callback has reported.
  allDone.get_future().wait();
  EXPECT_EQ(kept, kSteps);
  EXPECT_EQ(accepted, kLimit);
  EXPECT_EQ(store_->character(1)->adCount, kLimit);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreSteps, everyStoreEngine(), storeEngineName);

}  // namespace

// The start-up line names the store's kind and place, and never what would let a reader in.
TEST(GameStore, DescribesItsDatabaseWithoutUserOrPassword) {
  struct Case {
    const char* database;
    const char* described;
  };
  // User and password go, and so does everything from the query on, while host, port and database
  // name stay as written. One password contains an unescaped "@", "/" and "?", so cutting at the
  // first of these would leave part of it in the text. Both spellings of the scheme are shown as
  // postgresql.
  const Case cases[] = {
      {"lingqi.db", "sqlite lingqi.db"},
      {"/var/lib/lingqi/game.db", "sqlite /var/lib/lingqi/game.db"},
      {"postgresql://127.0.0.1:5432/lingqi", "postgresql 127.0.0.1:5432/lingqi"},
      {"postgresql://game@db.internal:6432/lingqi", "postgresql db.internal:6432/lingqi"},
      {"postgres://game:s3cr%40t@db:5432/lingqi", "postgresql db:5432/lingqi"},
      {"postgresql://game:p@ss/w?rd@db/lingqi", "postgresql db/lingqi"},
      {"postgresql://db/lingqi?password=s3cret&sslmode=require", "postgresql db/lingqi"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameStore::describe(c.database), c.described) << c.database;
  }
}
