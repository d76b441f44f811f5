// The status bar's pointer to this computer's networks after a sweep that
// found nothing: when it is given, and what it says.
#include "app/SweepHint.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QStatusBar>

#include "WindowFixture.h"

namespace vistral::app {
namespace {

using test::WaitUntil;
using test::WindowFixture;

LocalNetwork Net(const char* address, int prefix) {
    in_addr a{};
    inet_pton(AF_INET, address, &a);
    return {"eth0", a.s_addr, prefix, std::nullopt};
}

TEST(EmptySweepHint, NamesTheNetworksOnlyWhenTheSweepAsksNoneOfTheirAddresses) {
    // The third number runs from 0 to 92 in steps of 2 and the fourth stops at 50: 198.51.4.x is
    // asked, 198.51.3.x is not, though it lies between the ends the hint prints.
    const SweepRange first{"198", "51", "0", "92", "2", "50", false};
    const QString lan =
        "No servers in 198.51.0.x–198.51.92.x; this computer is on 192.0.2.0/24: "
        "Settings → Range → Networks";
    // An empty `hint` means that nothing may be said for that range and those networks.
    struct Case {
        const char* what;
        SweepRange range;
        std::vector<LocalNetwork> networks;
        QString hint;
    };
    // With a word as its first part the range has no addresses to compare, so even a network that
    // is plainly elsewhere must give no hint.
    SweepRange named;
    named.ip1 = "lan";
    const Case cases[] = {
        {"a LAN party on another network", first, {Net("192.0.2.7", 24)}, lan},
        {"the same, the network named once",
         first,
         {Net("192.0.2.7", 24), Net("192.0.2.8", 24)},
         lan},
        {"two networks outside",
         first,
         {Net("192.0.2.7", 24), Net("203.0.113.1", 16)},
         "No servers in 198.51.0.x–198.51.92.x; this computer is on 192.0.2.0/24, 203.0.0.0/16: "
         "Settings → Range → Networks"},
        {"a swept subnet", first, {Net("198.51.4.20", 24)}, ""},
        {"a swept subnet, the host beyond the fourth numbers",
         first,
         {Net("198.51.4.200", 24)},
         ""},
        {"a wider network holding the range", first, {Net("198.51.77.1", 16)}, ""},
        {"one network inside, one outside",
         first,
         {Net("192.0.2.7", 24), Net("198.51.92.9", 24)},
         ""},
        // The sweep steps over the odd third numbers: that subnet is never asked.
        {"a subnet the step leaves out",
         first,
         {Net("198.51.3.20", 24)},
         "No servers in 198.51.0.x–198.51.92.x; this computer is on 198.51.3.0/24: "
         "Settings → Range → Networks"},
        {"no network to name", first, {}, ""},
        {"a range that is not numbers", named, {Net("192.0.2.7", 24)}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EmptySweepHint(c.range, c.networks, TextsOf(Language::English)), c.hint)
            << c.what;
    }
    // The language comes only from the texts passed in: the same range and network as in the first
    // case, with the wording alone changed.
    EXPECT_EQ(EmptySweepHint(first, {Net("192.0.2.7", 24)}, TextsOf(Language::Russian)),
              "Нет серверов в 198.51.0.x–198.51.92.x; этот компьютер в сети 192.0.2.0/24: "
              "Настройки → Диапазон → Мои сети");
}

// Through the window: a sweep pass that finds nothing shows the hint; one
// that finds a server puts it away.
TEST(EmptySweepHint, ShowsAfterAnEmptySweepAndGoesWhenAServerAnswers) {
    WindowFixture f(std::map<QString, QString>{{"Rus", "0"}});
    MainEnvironment env = f.Environment();
    // A fixed network in place of the machine's own keeps the expected text the same wherever the
    // test runs; it has to be set before the window opens with this environment.
    env.localNetworks = [] { return std::vector<LocalNetwork>{Net("192.0.2.7", 24)}; };
    Tmain& w = f.Open(env);
    w.ApplyLanguage();
    const auto hint = [&] { return w.statusBar()->currentMessage(); };
    w.N19Click();
    // The wait's result is not looked at: if the time runs out, the comparison below fails on the
    // empty text.
    WaitUntil([&] { return !hint().isEmpty(); }, std::chrono::seconds(10));
    EXPECT_EQ(hint(),
              "No servers in 127.0.0.x–127.0.0.x; this computer is on 192.0.2.0/24: "
              "Settings → Range → Networks");

    ServerFields fields;
    fields.texts.fill("0");
    fields[Field::Address] = "127.0.0.1:27015";
    fields[Field::Engine] = "1";
    ASSERT_TRUE(test::ShowAndSelect(w, fields));
    // The first pass left its message up, so an empty status bar after this one means the hint was
    // taken away, not that it never came.
    w.N19Click();
    WaitUntil([&] { return hint().isEmpty(); }, std::chrono::seconds(10));
    EXPECT_EQ(hint(), "");
}

}  // namespace
}  // namespace vistral::app
