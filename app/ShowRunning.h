#pragma once
// A second start hands over to the running instance: it asks it, over a local
// socket beside the instance lock, to show its window, and passes on the
// activation token the desktop gave the start, so that focus-stealing
// prevention lets the running window come to the front.

#include <QByteArray>
#include <QObject>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLocalSocket;
class QSocketNotifier;

namespace vistral::app {

// The activation token of this start, as "NAME=VALUE" lines: the environment's
// XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID, where set.
QByteArray ActivationRequest();

// Where the running instance of `name` listens: beside each of its lock files.
std::vector<std::string> ShowSocketPaths(std::string_view name);

// Asks the running instance of `name` to show itself; true once it said it will.
// Waits at most `waitMs` for each place tried.
bool AskRunningToShow(std::string_view name, const QByteArray& request, int waitMs = 1000);

// The running instance's side: listens beside its lock files (owner only) and
// hands each request's token to `show`. Listening lasts as long as the value:
// a connection that cannot be taken (no descriptor left) waits until one is
// free, and a client that opens many holds only a few of this process's
// descriptors.
class ShowRequests : public QObject {
  public:
    // The tokens passed on: each variable's name and its value.
    using Tokens = std::vector<std::pair<QByteArray, QByteArray>>;
    using Show = std::function<void(const Tokens& tokens)>;
    ShowRequests(std::string_view name, Show show, QObject* parent = nullptr);

    // The places it listens at.
    const std::vector<std::string>& Listening() const { return listening_; }

  private:
    // Takes the connections waiting on `listener`, whose readiness `ready` tells.
    void Accept(int listener, QSocketNotifier& ready);
    void Read(QLocalSocket& socket);

    Show show_;
    std::vector<std::string> listening_;
    int open_ = 0;  // connections taken and not yet freed
};

// Runs `activate` with the tokens set in this process's environment, as Qt
// reads them when a window asks to be activated; the environment is as before
// afterwards, so that no game started later inherits them.
void WithActivationTokens(const ShowRequests::Tokens& tokens,
                          const std::function<void()>& activate);

}  // namespace vistral::app
