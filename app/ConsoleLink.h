#pragma once
// One console's session with its server, on a thread of its own: commands run
// one after another there, and what came of each is handed back on the window
// thread. The session is opened at the first command, and again after the
// password changed or the server dropped it. Freeing the link cancels what
// runs and waits for the thread, which a cancel ends within moments.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/WorkerThread.h"
#include "query/Rcon.h"
#include "query/RconFailureLimit.h"
#include "query/UdpClient.h"

namespace vistral {
class RconSession;
}

namespace vistral::app {

class ConsoleLink final : public QObject {
    Q_OBJECT
  public:
    // What came of one command, on the window thread.
    struct Outcome {
        std::string command;
        RconResult result;
        bool quiet = false;  // asked by the program, not the user
    };
    using Done = std::function<void(const Outcome&)>;

    ConsoleLink(RconProtocol protocol, const Endpoint& server, RconLimits limits,
                RconFailureLimit& failures, Done done);
    ~ConsoleLink() override;

    // Sends `command` under `password` once the commands before it are done.
    void Run(std::string password, std::string command, bool quiet = false);

  private:
    // On the worker thread.
    RconResult Exchange(const std::string& password, const std::string& command);

    const RconProtocol protocol_;
    const Endpoint server_;
    const RconLimits limits_;
    RconFailureLimit& failures_;
    Done done_;
    std::mutex mutex_;  // guards session_ between the worker and the cancel
    std::shared_ptr<RconSession> session_;
    bool cancelled_ = false;  // guarded by mutex_
    std::string openWith_;    // the password the session was opened with; worker only
    bool open_ = false;       // worker only
    WorkerThread worker_{"vistral-console"};  // last: stops before the rest goes
};

}  // namespace vistral::app
