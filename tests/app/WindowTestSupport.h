#pragma once
// What the window tests share: prompts that answer nothing and record what
// they were shown, and a wait that runs the window thread's events.

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <optional>
#include <thread>

#include "app/Prompts.h"

namespace vistral::app::test {

// Answers nothing and records what was shown.
struct RecordingPrompts : Prompts {
    QStringList shown;
    void Error(const QString& t) override { shown << t; }
    void Warning(const QString& t) override { shown << t; }
    bool Confirm(const QString& t) override {
        shown << t;
        return false;
    }
    void Message(const QString& t) override { shown << t; }
    std::optional<QString> Input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> Password(const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> OpenFile(const QString&, const QString&, const QStringList&) override {
        return std::nullopt;
    }
    void OpenUrl(const QUrl&) override {}
};

// Runs the window thread's events until `done` holds or `timeout` passes; how
// long it took.
template <typename Done>
std::chrono::steady_clock::duration WaitUntil(
    Done done, std::chrono::steady_clock::duration timeout = std::chrono::seconds(2)) {
    const auto start = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - start < timeout) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::chrono::steady_clock::now() - start;
}

}  // namespace vistral::app::test
