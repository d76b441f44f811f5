// The main window when the UDP socket cannot be opened: the status bar says
// why, and the program idles without spending CPU time. The test runs itself
// again with a library preloaded that makes every UDP socket fail to open.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>

#include <chrono>
#include <thread>

#include "CpuTime.h"
#include "WindowFixture.h"
#include "app/MainF.h"

namespace vistral::app {
namespace {

using namespace std::chrono_literals;

// This test again, in a process of its own whose UDP sockets cannot be opened.
::testing::AssertionResult RunWithoutUdpSockets() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(NO_UDP_SOCKET_PATH));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    environment.insert(QStringLiteral("VISTRAL_NO_UDP_SOCKET"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    if (!child.waitForFinished(60'000)) {
        child.kill();
        child.waitForFinished();
        return ::testing::AssertionFailure() << "the child did not end within 60 s";
    }
    const QByteArray out = child.readAll();
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
        out.contains("[  PASSED  ] 1 test.")) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the child exited with " << child.exitCode() << ":\n"
                                         << out.toStdString();
}

TEST(NoSocket, TheStatusBarSaysWhyAndTheProgramIdlesWithoutCpuTime) {
    if (qEnvironmentVariableIsEmpty("VISTRAL_NO_UDP_SOCKET")) {
        EXPECT_TRUE(RunWithoutUdpSockets());
        return;
    }
    test::WindowFixture f;
    Tmain& window = f.Start();

    const auto* reason = window.statusBar()->findChild<QLabel*>(QStringLiteral("SocketError"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->text().startsWith(QStringLiteral("cannot open a UDP socket")))
        << reason->text().toStdString();

    // One second of the window's life: its events handled as they come.
    const auto before = vistral::test::ProcessCpuTime();
    const auto end = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(10ms);
    }
    const auto used = vistral::test::ProcessCpuTime() - before;
    // A thread looping over the closed socket takes a whole core, or what the
    // system leaves of one.
    EXPECT_LT(used, 100ms) << used.count() << " us";
}

}  // namespace
}  // namespace vistral::app
