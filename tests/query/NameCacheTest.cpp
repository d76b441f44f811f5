// The name cache over a resolver the test holds: callers never wait for a look-up,
// one look-up runs per name on a bounded number of threads, answers are kept for a
// while, and a stop ends everything that waits.
#include "query/NameCache.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace vistral {
namespace {

using namespace std::chrono_literals;

// Answers from a table once released; counts calls and how many run at once.
// Shared with the cache's threads, which may outlive the test.
struct HeldNames {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::map<std::string, std::string> answers;
    std::map<std::string, int> calls;
    int running = 0;
    int mostRunning = 0;

    static std::shared_ptr<HeldNames> Make(bool released,
                                           std::map<std::string, std::string> answers = {}) {
        auto held = std::make_shared<HeldNames>();
        held->released = released;
        held->answers = std::move(answers);
        return held;
    }
    static HostResolver Resolver(const std::shared_ptr<HeldNames>& held) {
        return [held](std::string_view host) {
            std::unique_lock lock(held->mutex);
            ++held->calls[std::string(host)];
            held->mostRunning = std::max(held->mostRunning, ++held->running);
            held->changed.notify_all();
            held->changed.wait(lock, [&] { return held->released; });
            --held->running;
            held->changed.notify_all();
            const auto found = held->answers.find(std::string(host));
            return found == held->answers.end() ? std::string() : found->second;
        };
    }
    void Release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Waits (at most 5 s) until `count` look-ups run at once.
    bool Running(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return running == count; });
    }
    int Calls(const std::string& host) {
        const std::lock_guard lock(mutex);
        return calls[host];
    }
};

// Releases the held look-ups when a test ends, however it ends.
struct ReleaseAtEnd {
    std::shared_ptr<HeldNames> held;
    ~ReleaseAtEnd() { held->Release(); }
};

struct FakeClock {
    std::shared_ptr<NameCache::Clock::time_point> at =
        std::make_shared<NameCache::Clock::time_point>();
    std::function<NameCache::Clock::time_point()> Now() const {
        return [at = at] { return *at; };
    }
    void Advance(std::chrono::seconds by) const { *at += by; }
};

// Runs `work` on another thread; false when it takes longer than 5 s, which a
// hung name server would make it.
template <typename Work>
bool ReturnsSoon(Work work) {
    auto done = std::async(std::launch::async, std::move(work));
    return done.wait_for(5s) == std::future_status::ready;
}

TEST(NameCache, ANameServerThatNeverAnswersCostsTheCallerNothing) {
    const auto held = HeldNames::Make(false);
    const ReleaseAtEnd release{held};
    auto cache =
        std::make_unique<NameCache>(NameCache::Options{.resolve = HeldNames::Resolver(held)});
    std::string answer = "unset";
    ASSERT_TRUE(ReturnsSoon([&] {
        for (int i = 0; i < 100; ++i) {
            answer = cache->Lookup("watched.lan");
        }
    }));
    EXPECT_EQ(answer, "");
    ASSERT_TRUE(held->Running(1));
    std::this_thread::sleep_for(100ms);  // time for a second look-up to show, were one started
    EXPECT_EQ(held->Calls("watched.lan"), 1) << "one look-up per name at a time";
    EXPECT_TRUE(ReturnsSoon([&] { cache.reset(); })) << "the cache's end waits for its look-up";
}

TEST(NameCache, NumericAddressesAreReadAtOnceWithoutALookUp) {
    const auto held = HeldNames::Make(false);
    const ReleaseAtEnd release{held};
    NameCache cache({.resolve = HeldNames::Resolver(held)});
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.5.4", "127.0.5.4"},
        {"127.1", "127.0.0.1"},  // read as the system's resolver reads it
        {"0x7f.0.0.2", "127.0.0.2"},
        {"", ""},
    };
    for (const auto& [host, address] : cases) {
        EXPECT_EQ(cache.Lookup(host), address) << host;
    }
    EXPECT_EQ(cache.Size(), 0u);
    std::lock_guard lock(held->mutex);
    EXPECT_TRUE(held->calls.empty());
}

TEST(NameCache, AnAnswerIsKeptForMinutesAndAFailureForLessTime) {
    const auto answering = HeldNames::Make(true, {{"good.lan", "192.0.2.7"}});
    const FakeClock clock;
    // One thread takes the names in order, so a name asked for last is answered
    // only after every look-up asked for before it.
    NameCache cache({.resolve = HeldNames::Resolver(answering),
                     .maxThreads = 1,
                     .resolvedFor = 300s,
                     .failedFor = 30s,
                     .now = clock.Now()});
    EXPECT_EQ(cache.Lookup("good.lan"), "") << "not known yet";
    ASSERT_TRUE(cache.Await({"good.lan", "bad.lan"}, 5s));
    EXPECT_EQ(cache.Lookup("good.lan"), "192.0.2.7");
    EXPECT_EQ(cache.Lookup("bad.lan"), "");

    struct Step {
        std::chrono::seconds advance;
        const char* good;  // what the good name gives
        int goodCalls;     // look-ups of each name so far
        int badCalls;
    };
    const Step steps[] = {
        {29s, "192.0.2.7", 1, 1},   // both still kept
        {2s, "192.0.2.7", 1, 2},    // the failure is asked again
        {270s, "192.0.2.7", 2, 3},  // the old address is given while it is looked up again
    };
    int step = 0;
    for (const Step& s : steps) {
        clock.Advance(s.advance);
        EXPECT_EQ(cache.Lookup("good.lan"), s.good);
        cache.Lookup("bad.lan");
        ASSERT_TRUE(cache.Await({"after" + std::to_string(++step) + ".lan"}, 5s));
        EXPECT_EQ(answering->Calls("good.lan"), s.goodCalls) << s.advance.count();
        EXPECT_EQ(answering->Calls("bad.lan"), s.badCalls) << s.advance.count();
    }
}

TEST(NameCache, LookUpsRunOnABoundedNumberOfThreadsAndAllAreAnswered) {
    const auto held = HeldNames::Make(false);
    const ReleaseAtEnd release{held};
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("host" + std::to_string(i) + ".lan");
        held->answers[names.back()] = "192.0.2." + std::to_string(i + 1);
    }
    NameCache cache({.resolve = HeldNames::Resolver(held), .maxThreads = 2});
    for (const std::string& name : names) {
        EXPECT_EQ(cache.Lookup(name), "");
    }
    ASSERT_TRUE(held->Running(2));
    held->Release();
    ASSERT_TRUE(cache.Await(names, 5s));
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(cache.Lookup(names[i]), "192.0.2." + std::to_string(i + 1));
        EXPECT_EQ(held->Calls(names[i]), 1) << names[i];
    }
    const std::lock_guard lock(held->mutex);
    EXPECT_EQ(held->mostRunning, 2);
}

TEST(NameCache, TheNamesKeptAreCappedAndTheLeastRecentlyUsedGoFirst) {
    const auto answering = HeldNames::Make(true);
    const FakeClock clock;
    NameCache cache(
        {.resolve = HeldNames::Resolver(answering), .maxEntries = 3, .now = clock.Now()});
    for (int i = 0; i < 10; ++i) {
        const std::string name = "host" + std::to_string(i) + ".lan";
        answering->answers[name] = "192.0.2." + std::to_string(i + 1);
        ASSERT_TRUE(cache.Await({name}, 5s)) << name;
        clock.Advance(1s);
        cache.Lookup("host0.lan");  // kept in use
        clock.Advance(1s);
        EXPECT_LE(cache.Size(), 3u);
    }
    EXPECT_EQ(cache.Lookup("host0.lan"), "192.0.2.1");
    EXPECT_EQ(cache.Lookup("host9.lan"), "192.0.2.10");
    EXPECT_EQ(answering->Calls("host0.lan"), 1) << "never dropped";
}

TEST(NameCache, StopEndsAWaitAndDropsNamesStillQueued) {
    const auto held = HeldNames::Make(false);
    const ReleaseAtEnd release{held};
    NameCache cache({.resolve = HeldNames::Resolver(held), .maxThreads = 1});
    cache.Lookup("first.lan");
    cache.Lookup("queued.lan");
    ASSERT_TRUE(held->Running(1));
    auto waiting = std::async(std::launch::async, [&] {
        return cache.Await({"first.lan", "queued.lan"}, 600s);
    });
    cache.Stop();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_EQ(cache.Lookup("later.lan"), "");
    // The running look-up ends on its own; nothing after it starts.
    held->Release();
    ASSERT_TRUE(held->Running(0));
    std::this_thread::sleep_for(100ms);  // time for a queued look-up to show, were one started
    EXPECT_EQ(held->Calls("first.lan"), 1);
    EXPECT_EQ(held->Calls("queued.lan"), 0);
    EXPECT_EQ(held->Calls("later.lan"), 0);
}

TEST(NameCache, AwaitTakesAQuickAnswerAndGivesUpOnAHungLookUp) {
    const auto held = HeldNames::Make(false);
    const ReleaseAtEnd release{held};
    const auto answering = HeldNames::Make(true, {{"quick.lan", "192.0.2.9"}});
    const FakeClock clock;
    NameCache quick({.resolve = HeldNames::Resolver(answering)});
    EXPECT_TRUE(quick.Await({"quick.lan", "127.0.5.4"}, 5s));
    EXPECT_EQ(quick.Lookup("quick.lan"), "192.0.2.9");

    NameCache hung({.resolve = HeldNames::Resolver(held), .now = clock.Now()});
    EXPECT_FALSE(hung.Await({"hung.lan"}, 50ms));
    // A look-up that has run for longer than a wait is not waited for again.
    clock.Advance(60s);
    bool answered = true;
    ASSERT_TRUE(ReturnsSoon([&] { answered = hung.Await({"hung.lan"}, 30s); }));
    EXPECT_FALSE(answered);
    std::stop_source stop;
    stop.request_stop();
    ASSERT_TRUE(ReturnsSoon([&] { answered = hung.Await({"other.lan"}, 600s, stop.get_token()); }));
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace vistral
