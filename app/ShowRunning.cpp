#include "app/ShowRunning.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <optional>

#include "app/Only_One.h"

namespace vistral::app {
namespace {

constexpr std::string_view kLockSuffix = ".lock";
const QByteArray kAnswer = QByteArrayLiteral("shown\n");
// A request is a few short lines; anything longer is no request of ours.
constexpr qsizetype kLongestRequest = 4096;
// A connection that says nothing is dropped after this long.
constexpr int kRequestWaitMs = 2000;
// At most this many connections are open at once, each for at most
// kRequestWaitMs; more are closed as they come. A second start needs one.
constexpr int kMostOpen = 16;
// When no descriptor is left for a waiting connection, taking it is tried
// again this much later.
constexpr int kAcceptRetryMs = 200;

const QByteArray kTokenVariables[] = {QByteArrayLiteral("XDG_ACTIVATION_TOKEN"),
                                      QByteArrayLiteral("DESKTOP_STARTUP_ID")};

// A token is printable ASCII without blanks, as desktops make them.
bool PlainToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > 1024) {
        return false;
    }
    for (const char c : token) {
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

}  // namespace

QByteArray ActivationRequest() {
    QByteArray request;
    for (const QByteArray& variable : kTokenVariables) {
        const QByteArray token = qgetenv(variable.constData());
        if (PlainToken(token)) {
            request += variable + '=' + token + '\n';
        }
    }
    return request + '\n';  // an empty line ends the request
}

std::vector<std::string> ShowSocketPaths(std::string_view name) {
    std::vector<std::string> paths = InstanceLockPaths(name);
    for (std::string& path : paths) {
        path.resize(path.size() - kLockSuffix.size());
        path += ".show";
    }
    return paths;
}

bool AskRunningToShow(std::string_view name, const QByteArray& request, int waitMs) {
    for (const std::string& path : ShowSocketPaths(name)) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(path));
        if (!socket.waitForConnected(waitMs)) {
            continue;
        }
        socket.write(request);
        if (!socket.waitForBytesWritten(waitMs)) {
            continue;
        }
        QByteArray answer;
        while (answer.size() < kAnswer.size() && socket.waitForReadyRead(waitMs)) {
            answer += socket.readAll();
        }
        if (answer.startsWith(kAnswer)) {
            return true;
        }
    }
    return false;
}

ShowRequests::ShowRequests(std::string_view name, Show show, QObject* parent)
    : QObject(parent), show_(std::move(show)) {
    // InstanceLockPaths gives only folders that are the user's own and no one
    // else may write to, and this process holds their locks: a socket file
    // left there by an earlier run is stale.
    for (const std::string& path : ShowSocketPaths(name)) {
        auto* server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // Qt's server ends listening, and deletes the socket file, at the first
        // accept that fails (as when this process has no descriptor left): here
        // it only makes the socket and listens, and Accept takes the connections.
        server->setMaxPendingConnections(0);
        const QString where = QString::fromStdString(path);
        QLocalServer::removeServer(where);
        if (!server->listen(where)) {
            delete server;
            continue;
        }
        const int listener = static_cast<int>(server->socketDescriptor());
        fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
        auto* ready = new QSocketNotifier(listener, QSocketNotifier::Read, server);
        connect(ready, &QSocketNotifier::activated, this,
                [this, listener, ready] { Accept(listener, *ready); });
        listening_.push_back(path);
    }
}

void ShowRequests::Accept(int listener, QSocketNotifier& ready) {
    // Bounded, so that a flood of connections leaves the event loop its turn.
    for (int taken = 0; taken < 4 * kMostOpen; ++taken) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the connection stays queued and
                // is taken once some are free again.
                ready.setEnabled(false);
                QTimer::singleShot(kAcceptRetryMs, &ready, [&ready] { ready.setEnabled(true); });
            }
            return;
        }
        if (open_ >= kMostOpen) {
            close(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            close(fd);
            delete socket;
            continue;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(*socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kRequestWaitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();  // its place among kMostOpen is free again
        });
        if (socket->bytesAvailable() > 0) {
            Read(*socket);
        }
    }
}

void ShowRequests::Read(QLocalSocket& socket) {
    // The request stays in the socket's buffer until its empty line is there.
    const QByteArray pending = socket.peek(kLongestRequest + 1);
    const qsizetype end = pending.startsWith('\n') ? 0 : pending.indexOf("\n\n");
    if (end < 0) {
        if (pending.size() > kLongestRequest) {
            socket.abort();
        }
        return;
    }
    const QByteArray request = socket.read(end + (end == 0 ? 1 : 2));
    Tokens tokens;
    for (const QByteArray& line : request.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        for (const QByteArray& known : kTokenVariables) {
            if (equals > 0 && line.left(equals) == known && PlainToken(line.mid(equals + 1))) {
                tokens.emplace_back(known, line.mid(equals + 1));
            }
        }
    }
    socket.write(kAnswer);
    socket.flush();
    socket.disconnectFromServer();
    show_(tokens);
}

void WithActivationTokens(const ShowRequests::Tokens& tokens,
                          const std::function<void()>& activate) {
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> before;
    for (const auto& [variable, token] : tokens) {
        before.emplace_back(variable, qEnvironmentVariableIsSet(variable.constData())
                                          ? std::optional(qgetenv(variable.constData()))
                                          : std::nullopt);
        qputenv(variable.constData(), token);
    }
    activate();
    for (const auto& [variable, value] : before) {
        if (value) {
            qputenv(variable.constData(), *value);
        } else {
            qunsetenv(variable.constData());
        }
    }
}

}  // namespace vistral::app
