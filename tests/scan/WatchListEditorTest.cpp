/*
 * Feeds tables of typed text to the watch-list calls and checks both the list they leave and the
 * outcome they return. The address check comes first, with look-ups answered by a table or a
 * recorder, then adding, editing and deleting, with a fresh list for each case. The last group
 * covers the time-limited look-up, where promises hold a resolver open so that a timeout happens
 * on demand. Calls that pass no resolver use the default look-up, so localhost has to resolve to a
 * loopback address on the machine that runs them.
 */
#include "scan/WatchListEditor.h"

#include <gtest/gtest.h>

#include <atomic>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vistral {
namespace {

using Entries = std::vector<std::string>;
using namespace std::chrono_literals;

// Names of our own that stand for addresses outside loopback: nothing is ever
// sent, only the check's reading of the address is exercised.
HostResolver TableResolver(std::map<std::string, std::string, std::less<>> table) {
    // The table moves into the closure, so the resolver owns its data and may outlive the caller's
    // map. An unknown host gives an empty string, which the check takes as not resolved. The
    // transparent std::less<> lets find compare a string_view without building a string.
    return [table = std::move(table)](std::string_view host) {
        const auto found = table.find(host);
        return found == table.end() ? std::string() : found->second;
    };
}

TEST(CheckMonitorEntry, LoopbackAddressesNamesAndPorts) {
    struct Case {
        std::string typed;
        bool accepted;
    };
    const Case cases[] = {
        {"127.0.0.4", true},  // default port
        {"127.0.0.4:27015", true},
        {"127.0.0.4:1", true},
        {"127.0.0.4:65534", true},
        {"127.0.0.4:027015", true},     // leading zeros
        {"127.0.0.4:1:2", true},        // two colons: the default port
        {"127.0.0.4:", true},           // a lone colon: one field, the default port
        {"127.0.0.0:27015", true},      // fourth number 0
        {"127.255.255.1:27015", true},  // second and third up to 255
        {"127.0.0.255:27015", false},   // fourth number 255
        {"127.0.0.4:0", false},
        {"127.0.0.4:65535", false},
        {"127.0.0.4:-1", false},
        {"127.0.0.4:port", false},
        {"127.0.0.4:27 015", false},
        {"localhost", true},
        {"localhost:27016", true},
        {"no-such-host.invalid", false},
        {"no-such-host.invalid:27015", false},
        {"", false},
        {":27015", false},  // the number 27015 as a host is 0.0.105.135
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckMonitorEntry(c.typed), c.accepted) << c.typed;
    }
}

// The limits apply to what the resolver returns, not to the typed host: four numbers, the first
// from 1 to 254, the second and third no higher than 255. None of these names is an address, so
// each verdict has to come from the table.
TEST(CheckMonitorEntry, TheResolvedAddressIsWhatIsChecked) {
    // Empty fields between dots are skipped: 1..2.3.4 still yields the four numbers 1, 2, 3 and 4
    // and passes, while 1.2.3 has three and fails.
    const HostResolver resolve = TableResolver({
        {"first-0", "0.1.2.3"},
        {"first-1", "1.1.2.3"},
        {"first-254", "254.1.2.3"},
        {"first-255", "255.1.2.3"},
        {"fourth-254", "1.2.3.254"},
        {"three-fields", "1.2.3"},
        {"five-fields", "1.2.3.4.5"},
        {"letters", "1.b.3.4"},
        {"second-256", "1.256.3.4"},
        {"third-256", "1.2.256.4"},
        {"padded", "1..2.3.4"},
    });
    struct Case {
        std::string typed;
        bool accepted;
    };
    const Case cases[] = {
        {"first-0", false},       {"first-1", true},    {"first-254:65534", true},
        {"first-255", false},     {"fourth-254", true}, {"three-fields", false},
        {"five-fields", false},   {"letters", false},   {"second-256", false},
        {"third-256", false},     {"padded", true},     {"unknown-name", false},
        {"first-1:65535", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckMonitorEntry(c.typed, resolve), c.accepted) << c.typed;
    }
}

TEST(CheckMonitorEntry, TheHostTextIsLookedUpAsTyped) {
    std::vector<std::string> asked;
    const HostResolver record = [&](std::string_view host) {
        asked.emplace_back(host);
        return std::string("127.0.0.1");
    };
    for (const char* typed : {"LocalHost:27015", "127.0.0.9", "::127.0.0.8::27016::", "a:b:c"}) {
        // The verdict is ignored; what counts is that each check asks exactly once, so four texts
        // give four names.
        CheckMonitorEntry(typed, record);
    }
    EXPECT_EQ(asked, (Entries{"LocalHost", "127.0.0.9", "127.0.0.8", "a"}));
}

// The port is rewritten from its value, so 00027016 becomes 27016 and 0100 becomes 100. The host
// is never replaced by the address it resolved to: localhost stays localhost.
TEST(AddMonitorEntry, StoredFormHasTheHostAsTypedAndAPlainPort) {
    struct Case {
        std::string typed;
        std::string stored;
    };
    const Case cases[] = {
        {"127.0.0.4", "127.0.0.4:27015"},         {"127.0.0.4:00027016", "127.0.0.4:27016"},
        {"127.0.0.4:1:2", "127.0.0.4:27015"},     {"127.0.0.4:", "127.0.0.4:27015"},
        {"localhost", "localhost:27015"},         {"LocalHost:0100", "LocalHost:100"},
        {"::127.0.0.5:27017", "127.0.0.5:27017"},
    };
    for (const auto& c : cases) {
        Entries entries{"127.0.0.2:27015"};
        EXPECT_TRUE(AddMonitorEntry(entries, c.typed)) << c.typed;
        EXPECT_EQ(entries, (Entries{"127.0.0.2:27015", c.stored})) << c.typed;
    }
}

// Duplicates are found by comparing stored forms, not resolved addresses. The false returned here
// means already present, the same value that refused text gives in the next test, so a caller
// cannot tell the two apart from it.
TEST(AddMonitorEntry, AnIdenticalEntryIsNotAddedAgainButOtherCapitalsAre) {
    struct Case {
        std::string typed;
        bool added;
    };
    const Case cases[] = {
        {"localhost:27015", false},
        {"localhost", false},  // same stored form
        {"localhost:027015", false},
        {"LOCALHOST:27015", true},  // letter case counts
        {"localhost:27016", true},
        {"127.0.0.1:27015", true},  // the same server by its address is another entry
    };
    for (const auto& c : cases) {
        StringList monitor;
        monitor.Assign({"127.0.0.9:27015", "localhost:27015"});
        EXPECT_EQ(AddMonitorEntry(monitor, c.typed), c.added) << c.typed;
        EXPECT_EQ(monitor.Size(), c.added ? 3u : 2u) << c.typed;
        EXPECT_EQ(monitor.Snapshot()[1], "localhost:27015") << "appended at the end, unsorted";
    }
}

// Text with no readable port has no stored form, so the call returns false and the vector keeps
// its content.
TEST(AddMonitorEntry, APortThatIsNotANumberAddsNothing) {
    Entries entries{"127.0.0.2:27015"};
    EXPECT_FALSE(AddMonitorEntry(entries, "127.0.0.3:x"));
    EXPECT_EQ(entries, (Entries{"127.0.0.2:27015"}));
}

// Any answer but an empty one ends with a sorted list and true in the second field of the outcome,
// even when the text is refused. Only the notice tells a refusal from a success, and a duplicate
// counts as a success.
TEST(AddToWatchList, AddsSortsAndAsksForTheCycleEvenWhenRefused) {
    const WatchListOutcome added{WatchListNotice::None, true};
    const WatchListOutcome refused{WatchListNotice::InputError, true};
    struct Case {
        Entries before;
        std::string typed;
        Entries after;
        WatchListOutcome outcome;
    };
    const Case cases[] = {
        {{"127.0.0.9:27015", "127.0.0.10:27015"},
         "127.0.0.1:27016",
         {"127.0.0.1:27016", "127.0.0.10:27015", "127.0.0.9:27015"},
         added},
        // Sorted without regard to case: the name stands between the others.
        {{"Zulu:27015", "alpha:27015"},
         "LocalHost",
         {"alpha:27015", "LocalHost:27015", "Zulu:27015"},
         added},
        {{"127.0.0.4:27015"}, "127.0.0.4:027015", {"127.0.0.4:27015"}, added},
        {{"127.0.0.9:27015", "127.0.0.10:27015"},
         "no-such-host.invalid",
         {"127.0.0.10:27015", "127.0.0.9:27015"},
         refused},
        {{"127.0.0.9:27015", "127.0.0.10:27015"},
         "127.0.0.4:65535",
         {"127.0.0.10:27015", "127.0.0.9:27015"},
         refused},
        // Cancel or an empty answer: nothing at all, not even the sort.
        {{"127.0.0.9:27015", "127.0.0.10:27015"}, "", {"127.0.0.9:27015", "127.0.0.10:27015"}, {}},
    };
    for (const auto& c : cases) {
        StringList monitor;
        // The unsorted start makes a sort visible: 9 then 10 turns into 10 then 9 when it ran, and
        // stays as it was for the empty answer.
        monitor.Assign(c.before);
        EXPECT_EQ(AddToWatchList(monitor, c.typed), c.outcome) << c.typed;
        EXPECT_EQ(monitor.Snapshot(), c.after) << c.typed;
    }
}

// A successful edit takes out the entry that was shown, puts in the typed one in stored form and
// sorts. A refused edit leaves even an unsorted list in its order and returns false in the second
// field, unlike a refused add, which sorts and returns true.
TEST(EditInWatchList, ReplacesTheEntryOfTheRowOrChangesNothing) {
    const WatchListOutcome edited{WatchListNotice::None, true};
    const WatchListOutcome refused{WatchListNotice::InputError, false};
    const Entries list{"127.0.0.2:27015", "127.0.0.5:027015", "localhost:27015"};
    struct Case {
        std::string what;
        Entries before;
        std::size_t position;
        std::string shown;
        std::string typed;
        Entries after;
        WatchListOutcome outcome;
    };
    const Case cases[] = {
        {"edit",
         list,
         0,
         "127.0.0.2:27015",
         "127.0.0.30",
         {"127.0.0.30:27015", "127.0.0.5:027015", "localhost:27015"},
         edited},
        {"cancel brings the entry into its stored form and sorts",
         {"localhost:27015", "127.0.0.5:027015"},
         1,
         "127.0.0.5:027015",
         "127.0.0.5:027015",
         {"127.0.0.5:27015", "localhost:27015"},
         edited},
        {"into an entry already there leaves one copy",
         list,
         0,
         "127.0.0.2:27015",
         "localhost",
         {"127.0.0.5:027015", "localhost:27015"},
         edited},
        {"a host name stays a name",
         list,
         2,
         "localhost:27015",
         "LocalHost:27020",
         {"127.0.0.2:27015", "127.0.0.5:027015", "LocalHost:27020"},
         edited},
        {"refused",
         {"localhost:27015", "127.0.0.2:27015"},
         0,
         "localhost:27015",
         "127.0.0.2:0",
         {"localhost:27015", "127.0.0.2:27015"},
         refused},
        {"cancel on an entry that no longer resolves",
         {"no-such-host.invalid:27015", "127.0.0.2:27015"},
         0,
         "no-such-host.invalid:27015",
         "no-such-host.invalid:27015",
         {"no-such-host.invalid:27015", "127.0.0.2:27015"},
         refused},
        {"empty answer", list, 0, "127.0.0.2:27015", "", list, {}},
        {"empty row", list, 3, "", "127.0.0.30", list, {}},
        // The grid is older than the list: the entry it showed is replaced, wherever it is now.
        {"stale row",
         list,
         0,
         "localhost:27015",
         "127.0.0.30",
         {"127.0.0.2:27015", "127.0.0.30:27015", "127.0.0.5:027015"},
         edited},
        {"stale row past the end",
         list,
         6,
         "localhost:27015",
         "127.0.0.30",
         {"127.0.0.2:27015", "127.0.0.30:27015", "127.0.0.5:027015"},
         edited},
        {"entry gone",
         list,
         0,
         "127.0.0.99:27015",
         "127.0.0.30",
         {"127.0.0.2:27015", "127.0.0.30:27015", "127.0.0.5:027015", "localhost:27015"},
         edited},
    };
    for (const auto& c : cases) {
        StringList monitor;
        monitor.Assign(c.before);
        // Several cases type the same text, so the label is what identifies a failing one.
        EXPECT_EQ(EditInWatchList(monitor, c.position, c.shown, c.typed), c.outcome) << c.what;
        EXPECT_EQ(monitor.Snapshot(), c.after) << c.what;
    }
}

// Deleting never sorts and removes at most one entry. With localhost:27015 at indexes 1 and 3, the
// copy at 1 goes and the later one stays. Text that matches nothing gives the default outcome, as
// a cancelled edit does.
TEST(DeleteFromWatchList, RemovesTheFirstEqualEntryAndKeepsTheOrder) {
    const WatchListOutcome deleted{WatchListNotice::None, true};
    const Entries list{"127.0.0.9:27015", "localhost:27015", "127.0.0.10:27015", "localhost:27015"};
    struct Case {
        std::string shown;
        Entries after;
        WatchListOutcome outcome;
    };
    const Case cases[] = {
        {"127.0.0.9:27015", {"localhost:27015", "127.0.0.10:27015", "localhost:27015"}, deleted},
        {"localhost:27015", {"127.0.0.9:27015", "127.0.0.10:27015", "localhost:27015"}, deleted},
        {"LOCALHOST:27015", list, {}},   // letter case counts
        {"127.0.0.9", list, {}},         // compared as shown, not in stored form
        {"127.0.0.99:27015", list, {}},  // already gone
        {"", list, {}},
    };
    for (const auto& c : cases) {
        StringList monitor;
        monitor.Assign(list);
        EXPECT_EQ(DeleteFromWatchList(monitor, c.shown), c.outcome) << c.shown;
        EXPECT_EQ(monitor.Snapshot(), c.after) << c.shown;
    }
}

// A look-up that answers only when the test lets it.
struct HeldLookup {
    std::promise<void> release;
    // Built from release, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    std::shared_future<void> released = release.get_future().share();
    // A promise takes a value only once, so one HeldLookup serves a single look-up; a second would
    // throw from set_value.
    std::promise<std::string> asked;
    // Set when the wait is over but before the resolver has returned, so it does not yet mean that
    // the cache holds the answer.
    std::promise<void> returned;
};

// The closure shares ownership of the state because a look-up that timed out goes on running after
// the call that started it, perhaps after the test's own pointer is gone.
HostResolver HeldResolver(const std::shared_ptr<HeldLookup>& held) {
    return [held](std::string_view host) {
        // Announced before the wait, so a test can see that the look-up has begun while it is
        // still blocked. The name is copied because the test reads it later.
        held->asked.set_value(std::string(host));
        held->released.wait();
        held->returned.set_value();
        return std::string("127.0.0.1");
    };
}

// The 30 seconds are a limit, not a delay. A host that does not resolve gives the same empty
// string as a timeout, so the caller cannot tell the two apart.
TEST(BoundedResolve, GivesTheAnswerThatComesInTime) {
    struct Case {
        std::string host;
        std::string address;
    };
    const Case cases[] = {
        {"127.0.0.7", "127.0.0.7"},
        {"localhost", "127.0.0.1"},
        {"no-such-host.invalid", ""},
        {"", ""},
    };
    NameCache names;
    for (const auto& c : cases) {
        EXPECT_EQ(BoundedResolve(c.host, 30s, names), c.address) << c.host;
    }
}

TEST(BoundedResolve, GivesUpOnALookUpThatDoesNotAnswerAndLetsItFinishLater) {
    auto held = std::make_shared<HeldLookup>();
    std::future<std::string> asked = held->asked.get_future();
    std::future<void> returned = held->returned.get_future();
    NameCache names({.resolve = HeldResolver(held)});
    EXPECT_EQ(BoundedResolve("slow-host.invalid", 20ms, names), "");
    // ASSERT stops the test here, because get would wait without limit if the look-up had never
    // begun.
    ASSERT_EQ(asked.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(asked.get(), "slow-host.invalid");
    // The look-up outlives the call and its answer is kept for the next one.
    held->release.set_value();
    EXPECT_EQ(returned.wait_for(30s), std::future_status::ready);
    // The address can only come from the first look-up: a second run of the held resolver would
    // throw on its used promise and give an empty string. The limit also covers the moment between
    // returned being set and the answer being stored.
    EXPECT_EQ(BoundedResolve("slow-host.invalid", 30s, names), "127.0.0.1");
}

TEST(BoundedResolve, ALookUpThatThrowsDoesNotResolve) {
    // An exception in the resolver must not escape to the caller. The lambda names its return type
    // because a body that only throws would be deduced as void.
    NameCache names(
        {.resolve = [](std::string_view) -> std::string { throw std::runtime_error("resolver"); }});
    EXPECT_EQ(BoundedResolve("thrower.invalid", 30s, names), "");
}

// Look-ups that hang take no more threads than the name cache has: the
// hundred names below start four look-ups, and each call still returns.
TEST(BoundedResolve, HangingLookUpsAreBoundedByTheNameCache) {
    // Shared with the look-ups, which may outlive the test.
    auto started = std::make_shared<std::atomic<int>>(0);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    NameCache names({.resolve =
                         [started, released](std::string_view) {
                             ++*started;
                             released.wait();
                             return std::string();
                         },
                     .maxThreads = 4});
    // The names all differ, since a repeated name could be served by the look-up already made for
    // it and the limit would not be reached.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(BoundedResolve("hang" + std::to_string(i) + ".invalid", 1ms, names), "");
    }
    // A call can give up before its look-up has started to run, so the counter is polled for 3000
    // sleeps of 1 ms instead of being read once.
    for (int wait = 0; wait < 3000 && started->load() < 4; ++wait) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(started->load(), 4);
    // Stop comes before the release: the other way round, the four freed threads could go on to
    // the waiting names.
    names.Stop();  // the names still waiting for a thread are dropped
    release.set_value();
}

TEST(BoundedResolve, AnEntryWhoseLookUpHangsIsRefusedAndTheListUnchanged) {
    auto held = std::make_shared<HeldLookup>();
    // The resolver shares ownership of the cache, so any copy of it keeps the cache alive.
    auto names = std::make_shared<NameCache>(NameCache::Options{.resolve = HeldResolver(held)});
    const HostResolver bounded = [names](std::string_view host) {
        return BoundedResolve(host, 20ms, *names);
    };
    StringList monitor;
    monitor.Assign({"127.0.0.2:27015"});
    EXPECT_EQ(AddToWatchList(monitor, "slow-host.invalid:27015", bounded),
              (WatchListOutcome{WatchListNotice::InputError, true}));
    EXPECT_EQ(monitor.Snapshot(), (Entries{"127.0.0.2:27015"}));
    // Without this the blocked look-up would wait with no limit and never give its thread back.
    held->release.set_value();
}

}  // namespace
}  // namespace vistral
