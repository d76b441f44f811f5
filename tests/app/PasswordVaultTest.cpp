// The vault's rules over a secret service in memory: a password is kept only
// when ticked, offered at the next prompt as after a restart, forgotten when
// unticked or by "Forget passwords"; without a service it lives for the run.
#include "app/PasswordVault.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "FakeSecrets.h"

namespace vistral::app {
namespace {

using test::FakeSecrets;

const QString kServer = QStringLiteral("127.0.0.2:27015");
const QString kOther = QStringLiteral("127.0.0.3:27016");
const QString kKey = QStringLiteral("join/127.0.0.2:27015");
constexpr auto kJoin = PasswordPurpose::Join;

using Entries = std::map<QString, QString>;

TEST(PasswordVault, KeptOnlyWhenTickedAndOfferedToTheNextRun) {
    FakeSecrets secrets;
    {
        PasswordVault vault(&secrets);
        EXPECT_EQ(vault.Offer(kJoin, kServer), PasswordOffer{});
        vault.Confirmed(kJoin, kOther, QStringLiteral("not kept"), false);
        EXPECT_TRUE(secrets.entries.empty());
        vault.Confirmed(kJoin, kServer, QStringLiteral("s3 cret"), true);
        EXPECT_FALSE(vault.RunOnly());
    }
    // The key carries the purpose and the address; the index lists it.
    EXPECT_EQ(secrets.entries,
              (Entries{{kKey, QStringLiteral("s3 cret")}, {QStringLiteral("index"), kKey}}));
    PasswordVault restarted(&secrets);
    EXPECT_EQ(restarted.Offer(kJoin, kServer), (PasswordOffer{QStringLiteral("s3 cret"), true}));
    EXPECT_EQ(restarted.Offer(kJoin, kOther), PasswordOffer{});
}

TEST(PasswordVault, ARetypedPasswordReplacesTheRememberedOne) {
    FakeSecrets secrets;
    PasswordVault vault(&secrets);
    vault.Offer(kJoin, kServer);
    vault.Confirmed(kJoin, kServer, QStringLiteral("old"), true);
    vault.Offer(kJoin, kServer);
    vault.Confirmed(kJoin, kServer, QStringLiteral("new"), true);
    EXPECT_EQ(PasswordVault(&secrets).Offer(kJoin, kServer),
              (PasswordOffer{QStringLiteral("new"), true}));
    EXPECT_EQ(secrets.entries.at(QStringLiteral("index")), kKey) << "listed once";
}

// A server's join and console passwords are kept apart: each is offered for
// its own prompt, unticking one keeps the other, and both are forgotten.
TEST(PasswordVault, AServersJoinAndConsolePasswordsAreKeptApart) {
    constexpr auto kConsole = PasswordPurpose::Console;
    EXPECT_EQ(PasswordKey(kConsole, kServer), "rcon/127.0.0.2:27015");
    FakeSecrets secrets;
    {
        PasswordVault vault(&secrets);
        vault.Confirmed(kJoin, kServer, QStringLiteral("game"), true);
        vault.Confirmed(kConsole, kServer, QStringLiteral("admin"), true);
    }
    PasswordVault vault(&secrets);
    EXPECT_EQ(vault.Offer(kJoin, kServer), (PasswordOffer{QStringLiteral("game"), true}));
    EXPECT_EQ(vault.Offer(kConsole, kServer), (PasswordOffer{QStringLiteral("admin"), true}));
    vault.Confirmed(kJoin, kServer, QStringLiteral("game"), false);
    EXPECT_EQ(vault.Offer(kJoin, kServer), PasswordOffer{});
    EXPECT_EQ(vault.Offer(kConsole, kServer), (PasswordOffer{QStringLiteral("admin"), true}));
    EXPECT_EQ(vault.ForgetAll().forgotten, 1);
    EXPECT_EQ(vault.Offer(kConsole, kServer), PasswordOffer{});
    EXPECT_TRUE(secrets.entries.empty());
}

TEST(PasswordVault, UntickedForgetsItForThatServerOnly) {
    FakeSecrets secrets;
    {
        PasswordVault vault(&secrets);
        vault.Confirmed(kJoin, kServer, QStringLiteral("one"), true);
        vault.Confirmed(kJoin, kOther, QStringLiteral("two"), true);
    }
    PasswordVault vault(&secrets);
    ASSERT_TRUE(vault.Offer(kJoin, kServer).remembered);
    vault.Confirmed(kJoin, kServer, QStringLiteral("one"), false);
    EXPECT_EQ(secrets.entries, (Entries{{QStringLiteral("join/127.0.0.3:27016"), "two"},
                                        {QStringLiteral("index"), "join/127.0.0.3:27016"}}));
    EXPECT_EQ(vault.Offer(kJoin, kServer), PasswordOffer{});
    EXPECT_EQ(vault.Offer(kJoin, kOther), (PasswordOffer{QStringLiteral("two"), true}));
}

TEST(PasswordVault, ForgetAllRemovesEveryStoredPassword) {
    FakeSecrets secrets;
    {
        PasswordVault vault(&secrets);
        vault.Confirmed(kJoin, kServer, QStringLiteral("one"), true);
        vault.Confirmed(kJoin, kOther, QStringLiteral("two"), true);
    }
    PasswordVault vault(&secrets);
    const ForgetOutcome outcome = vault.ForgetAll();
    EXPECT_EQ(outcome.forgotten, 2);
    EXPECT_TRUE(outcome.serviceReached);
    EXPECT_TRUE(secrets.entries.empty());
    EXPECT_EQ(vault.Offer(kJoin, kServer), PasswordOffer{});
    EXPECT_EQ(vault.ForgetAll().forgotten, 0);
}

// Without a service: none given, none answering, or one that takes no
// writes. The password is offered again in this run only, the first prompt
// that knows says so, and nothing reaches the service.
TEST(PasswordVault, WithoutAServiceAPasswordLivesForTheRun) {
    struct Case {
        const char* name;
        std::function<void(FakeSecrets&)> setUp;  // none: no service at all
        bool toldAtFirstPrompt;                   // else at the next one
    };
    const Case cases[] = {
        {"no service", nullptr, true},
        {"no answer", [](FakeSecrets& s) { s.reads = s.writes = false; }, true},
        {"no writes", [](FakeSecrets& s) { s.writes = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSecrets secrets;
        if (c.setUp) {
            c.setUp(secrets);
        }
        SecretStore* store = c.setUp ? &secrets : nullptr;
        PasswordVault vault(store);
        EXPECT_EQ(vault.Offer(kJoin, kServer), (PasswordOffer{{}, false, c.toldAtFirstPrompt}));
        vault.Confirmed(kJoin, kServer, QStringLiteral("run"), true);
        EXPECT_TRUE(vault.RunOnly());
        EXPECT_EQ(vault.Offer(kJoin, kServer),
                  (PasswordOffer{QStringLiteral("run"), true, !c.toldAtFirstPrompt}));
        EXPECT_EQ(vault.Offer(kJoin, kOther), PasswordOffer{}) << "said once a run";
        EXPECT_TRUE(secrets.entries.empty());

        EXPECT_EQ(PasswordVault(store).Offer(kJoin, kServer).password, QString())
            << "a new run has nothing";

        vault.Confirmed(kJoin, kServer, QStringLiteral("run"), false);
        EXPECT_EQ(vault.Offer(kJoin, kServer), PasswordOffer{});
        vault.Confirmed(kJoin, kServer, QStringLiteral("again"), true);
        vault.Confirmed(kJoin, kOther, QStringLiteral("other"), true);
        const ForgetOutcome outcome = vault.ForgetAll();
        EXPECT_EQ(outcome.forgotten, 2);
        EXPECT_EQ(outcome.serviceReached, c.setUp && secrets.reads);
        EXPECT_EQ(vault.Offer(kJoin, kServer), PasswordOffer{});
    }
}

// The service stops answering after a password was stored: the next
// password of the run is kept in memory, the stored one stays stored.
TEST(PasswordVault, AServiceThatGoesAwayLeavesTheRunInMemory) {
    FakeSecrets secrets;
    PasswordVault vault(&secrets);
    vault.Confirmed(kJoin, kServer, QStringLiteral("stored"), true);
    secrets.reads = secrets.writes = false;
    EXPECT_EQ(vault.Offer(kJoin, kOther), (PasswordOffer{{}, false, true}));
    vault.Confirmed(kJoin, kOther, QStringLiteral("memory"), true);
    EXPECT_EQ(vault.Offer(kJoin, kOther), (PasswordOffer{QStringLiteral("memory"), true}));
    secrets.reads = secrets.writes = true;
    EXPECT_EQ(secrets.entries.at(kKey), QStringLiteral("stored"));
    EXPECT_FALSE(secrets.entries.contains(QStringLiteral("join/127.0.0.3:27016")));
}

}  // namespace
}  // namespace vistral::app
