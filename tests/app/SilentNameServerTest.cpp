// The main window with a host name in the watch list and a name server that
// never answers (silent-name-server.sh sets that up, with a fake server at
// 127.53.2.1:27015): the Monitor grid fills within a cycle and the close does
// not wait for the name server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTabWidget>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "WindowFixture.h"
#include "app/MainF.h"
#include "ui/ServerGridModel.h"

namespace vistral::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

TEST(SilentNameServer, TheMonitorGridFillsWithinACycleAndTheWindowClosesAtOnce) {
    if (std::getenv("VISTRAL_SILENT_NAME_SERVER") == nullptr) {
        GTEST_SKIP() << "needs the name server of silent-name-server.sh";
    }
    test::WindowFixture f;
    QFile list(f.temp.Path("servers.scn"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("watched.lan:27015\r\n127.53.2.1:27015\r\n");
    list.close();
    f.Start();
    std::unique_ptr<Tmain>& window = f.window;

    window->PC()->setCurrentIndex(1);
    const ui::ServerGridModel* monitor = window->GridModel(1);
    const auto filled = [&] { return monitor->rowCount() == 2 && monitor->RowAt(1)[2] == "Alpha"; };
    // The first pass, the tick 500 ms after it and the refresh: one cycle. Waited
    // for far longer, so that a stall shows how long it is.
    const auto blank = test::WaitUntil(filled, 40s);
    ASSERT_TRUE(filled()) << "the Monitor grid is still blank after " << Seconds(blank) << " s";
    std::printf("Monitor grid filled %.2f s after the tab change\n", Seconds(blank));
    EXPECT_LT(blank, 3s) << "the grid waited for the name server";
    EXPECT_EQ(monitor->RowAt(0)[0], "watched.lan:27015");
    EXPECT_EQ(monitor->RowAt(0)[5], "Time out");
    EXPECT_EQ(monitor->RowAt(1)[0], "127.53.2.1:27015");

    // Wait for the next pass to start, so that the close meets a cycle in motion.
    test::WaitUntil([] { return false; }, 600ms);
    const auto closing = Clock::now();
    window->close();
    window.reset();
    const auto closed = Clock::now() - closing;
    std::printf("the window closed in %.2f s\n", Seconds(closed));
    EXPECT_LT(closed, 1s) << "the close waited for the name server";
}

}  // namespace
}  // namespace vistral::app
