#include "app/ConsoleLink.h"

#include <QMetaObject>

#include "query/RconSession.h"

namespace vistral::app {

ConsoleLink::ConsoleLink(RconProtocol protocol, const Endpoint& server, RconLimits limits,
                         RconFailureLimit& failures, Done done)
    : protocol_(protocol),
      server_(server),
      limits_(limits),
      failures_(failures),
      done_(std::move(done)) {}

ConsoleLink::~ConsoleLink() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (session_) {
            session_->Cancel();
        }
    }
    worker_.Stop();
}

void ConsoleLink::Run(std::string password, std::string command, bool quiet) {
    worker_.Post([this, password = std::move(password), command = std::move(command),
                  quiet](const std::stop_token&) {
        Outcome outcome{command, Exchange(password, command), quiet};
        // Handed to the window thread; dropped there if the link is gone by then.
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)] { done_(outcome); }, Qt::QueuedConnection);
    });
}

RconResult ConsoleLink::Exchange(const std::string& password, const std::string& command) {
    if (!open_ || password != openWith_) {
        std::shared_ptr<RconSession> fresh =
            MakeRconSession(protocol_, server_, limits_, failures_);
        {
            const std::lock_guard lock(mutex_);
            if (session_) {
                session_->Close();
            }
            session_ = fresh;
            if (cancelled_) {
                session_->Cancel();  // the link is going: this one must not wait either
            }
        }
        RconResult opened = fresh->Open(password);
        if (!opened.ok()) {
            open_ = false;
            return opened;
        }
        open_ = true;
        openWith_ = password;
    }
    RconResult result = session_->Run(command);
    // A session the server dropped, or whose password it refused, is opened
    // again for the next command.
    switch (result.error) {
        case RconError::None:
        case RconError::BadInput:
            break;
        default:
            open_ = false;
    }
    return result;
}

}  // namespace vistral::app
