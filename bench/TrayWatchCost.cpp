// What the watches that run in the tray cost: the program's own tray watch
// and friend lookout, as the window runs them, over the fakehlds servers that
// bench/tray-watch starts on 127.65.0.1 and the addresses after it. Prints
// the CPU time the process used and the datagrams it sent, per minute.
//   tray_watch_cost watch SERVERS SECONDS
//   tray_watch_cost friends SERVERS FRIENDS SECONDS

#include <arpa/inet.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "app/FriendNews.h"
#include "app/ScanSession.h"
#include "app/TrayWatch.h"

namespace vistral {
namespace {

// Kept in host byte order so that a server's number can be added to it before the swap to network
// order.
constexpr std::uint32_t kFirstServer = 0x7F410001;  // 127.65.0.1

std::string Address(int n) {
    in_addr address{htonl(kFirstServer + static_cast<std::uint32_t>(n))};
    return std::string(inet_ntoa(address)) + ":27015";
}

// User and system time together, for all threads of the process, so work done away from the event
// loop is counted too. It is a running total: main takes the difference of two readings.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tray_watch_cost watch SERVERS SECONDS\n"
                 "       tray_watch_cost friends SERVERS FRIENDS SECONDS\n");
    return 2;
}

}  // namespace
}  // namespace vistral

int main(int argc, char** argv) {
    using namespace vistral;
    QCoreApplication application(argc, argv);
    // The program's own name is dropped, so the mode is word 0. value() gives an empty string past
    // the end, so a run without arguments reaches the usage text instead of reading out of range.
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool friends = args.value(0) == QStringLiteral("friends");
    // The count includes the mode word: friends takes three numbers after it, watch takes two.
    if (args.size() != (friends ? 4 : 3) ||
        (!friends && args.value(0) != QStringLiteral("watch"))) {
        return Usage();
    }
    const int servers = args.value(1).toInt();
    const int friendCount = friends ? args.value(2).toInt() : 0;
    const int seconds = args.value(friends ? 3 : 2).toInt();

    std::vector<GridRow> rows;
    std::vector<std::string> addresses;
    for (int n = 0; n < servers; ++n) {
        GridRow row;
        Cell(row, GridColumn::Address) = Address(n);
        Cell(row, GridColumn::Players) = "4 / 4";
        rows.push_back(row);
        addresses.push_back(Address(n));
    }
    // There is no window here, so the session's callbacks do nothing. The session is declared
    // before the watch that refers to it, and so is destroyed after it.
    app::ScanSession session(QueryEngine::Echo::IfAllowed,
                             {.headers = [] { return GridHeaders{}; },
                              .gridReady = [](Page, std::vector<GridRow>, ui::PreparedRows) {},
                              .cycleChanged = [] {},
                              .detailsReceived = [](app::DetailsReply) {},
                              .broadcastFailure = [](const std::string&) {}});
    std::size_t rounds = 0;
    std::size_t told = 0;
    // Both the watch and the lookout are built in either mode. In friends mode the watch gets an
    // empty server list and is never put in the tray. The lambdas hold references to locals
    // declared above, which therefore outlive the watch.
    app::TrayWatch watch(
        session, {.servers = [&] { return friends ? std::vector<std::string>{} : addresses; },
                  .cycleResting = [] { return true; },
                  .refreshed = [&](const std::vector<GridRow>&) { ++rounds; }});
    app::FriendNews lookout({.rows = [&] { return rows; },
                             .on = [] { return true; },
                             .found = [&](const GridRow&, const std::string&) { ++told; }},
                            {});
    // Read after the rows, session and watches are built, so their set-up is left out of the
    // measured time; handing over the friends or entering the tray is counted.
    const double cpuBefore = CpuSeconds();
    if (friends) {
        std::vector<Friend> list;
        for (int n = 0; n < friendCount; ++n) {
            // Every tenth is on the servers (bench/tray-watch names its players so).
            list.push_back({"Friend " + std::to_string(n), true});
        }
        lookout.SetFriends(list);
    } else {
        watch.SetInTray(true);
    }
    // The timer is what ends the run: exec() blocks until quit is called after the given number of
    // seconds.
    QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double cpu = CpuSeconds() - cpuBefore;
    // Scales CPU time and datagrams to one minute: a run of 30 seconds has factor 2, so 1.5 s of
    // CPU prints as 3.000. The rounds and friends told are printed as plain totals of the run.
    const double perMinute = 60.0 / seconds;
    std::printf(
        "%s %d servers%s: CPU %.3f s per minute, %zu watch datagrams sent per minute, "
        "%zu rounds, %zu friends told\n",
        friends ? "friends" : "watch", servers,
        friends ? (", " + std::to_string(friendCount) + " friends").c_str() : "", cpu * perMinute,
        static_cast<std::size_t>(static_cast<double>(session.Engine().Udp().SentCount()) *
                                 perMinute),
        rounds, told);
    session.Stop();
    return 0;
}
