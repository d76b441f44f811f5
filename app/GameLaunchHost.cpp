#include "app/GameLaunchHost.h"

#include <QTimer>

namespace vistral::app {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

GameLaunchHost::GameLaunchHost(Prompts& prompts, Window window, QObject& context)
    : prompts_(prompts), window_(std::move(window)), context_(context) {}

void GameLaunchHost::Error(const std::string& text) {
    prompts_.Error(Q(text));
}

void GameLaunchHost::Warning(const std::string& text) {
    prompts_.Warning(Q(text));
}

bool GameLaunchHost::Confirm(const std::string& text) {
    return prompts_.Confirm(Q(text));
}

void GameLaunchHost::Message(const std::string& text) {
    prompts_.Message(Q(text));
}

std::optional<std::string> GameLaunchHost::Password(const std::string& caption,
                                                    const std::string& label) {
    const std::optional<QString> typed = prompts_.Password(Q(caption), Q(label));
    if (!typed) {
        return std::nullopt;
    }
    return typed->toStdString();
}

void GameLaunchHost::CloseDetails() {
    window_.closeDetails();
}

void GameLaunchHost::Minimise() {
    window_.minimise();
}

void GameLaunchHost::Restore() {
    window_.restore();
}

void GameLaunchHost::CloseMain() {
    window_.closeMain();
}

void GameLaunchHost::After(std::chrono::milliseconds delay, std::function<void()> then) {
    QTimer::singleShot(delay, &context_, std::move(then));
}

}  // namespace vistral::app
