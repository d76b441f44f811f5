// Clicks on the tray icon as the desktop reports them: a single click only
// when no second one follows in time, a double click once however the desktop
// reports its clicks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "app/TrayClicks.h"

namespace vistral::app {
namespace {

using Reason = QSystemTrayIcon::ActivationReason;

// Runs the event loop for `ms`, so the double-click wait can run out.
void Pass(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

struct ClickCase {
    const char* name;
    std::vector<Reason> reports;  // reported at once, one after another
    int singles;
    int doubles;
};

TEST(TrayClicks, TellsSingleFromDoubleClicks) {
    constexpr int kDoubleClickMs = 40;
    const std::vector<ClickCase> cases{
        {"one click", {Reason::Trigger}, 1, 0},
        {"double click named as such", {Reason::Trigger, Reason::DoubleClick}, 0, 1},
        {"double click as two clicks", {Reason::Trigger, Reason::Trigger}, 0, 1},
        {"two clicks and the double click",
         {Reason::Trigger, Reason::Trigger, Reason::DoubleClick},
         0,
         1},
        {"double click alone", {Reason::DoubleClick}, 0, 1},
        {"right click", {Reason::Context}, 0, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        int singles = 0;
        int doubles = 0;
        TrayClicks clicks([&] { ++singles; }, [&] { ++doubles; }, kDoubleClickMs);
        for (const Reason r : c.reports) {
            clicks.Activated(r);
        }
        EXPECT_EQ(singles, 0) << "a single click waits for the double-click time";
        Pass(3 * kDoubleClickMs);
        EXPECT_EQ(singles, c.singles);
        EXPECT_EQ(doubles, c.doubles);
    }
}

TEST(TrayClicks, TwoClicksFurtherApartThanTheDoubleClickTimeAreTwoSingles) {
    int singles = 0;
    int doubles = 0;
    TrayClicks clicks([&] { ++singles; }, [&] { ++doubles; }, 30);
    clicks.Activated(Reason::Trigger);
    Pass(100);
    clicks.Activated(Reason::Trigger);
    Pass(100);
    EXPECT_EQ(singles, 2);
    EXPECT_EQ(doubles, 0);
}

}  // namespace
}  // namespace vistral::app
