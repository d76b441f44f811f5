#include "app/DesktopNotifications.h"

#include <QCoreApplication>
#include <QVariantMap>

#ifdef VISTRAL_HAS_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace vistral::app {
namespace {

#ifdef VISTRAL_HAS_QTDBUS
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A note's own click is its "default" action.
const QString kDefaultAction = QStringLiteral("default");
// A service that has not answered by then is taken as none.
constexpr int kReplyWaitMs = 2000;
#endif

}  // namespace

DesktopNotifications::DesktopNotifications(std::function<void()> clicked, QObject* parent)
    : QObject(parent), clicked_(std::move(clicked)) {
#ifdef VISTRAL_HAS_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                    SLOT(ActionInvoked(uint, QString)));
    }
#endif
}

bool DesktopNotifications::Send(const QString& title, const QString& markupBody,
                                std::function<void(bool)> done) {
#ifdef VISTRAL_HAS_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No check for the service's name first: the bus starts a service that is
    // installed but not yet running when it is called.
    if (busy_ || !bus.isConnected()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint{0} << QStringLiteral("vistral") << title
         << markupBody << QStringList{kDefaultAction, title} << QVariantMap{} << int{-1};
    busy_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReplyWaitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                busy_ = false;
                const QDBusPendingReply<uint> reply = *answered;
                if (!reply.isError()) {
                    last_ = reply.value();
                }
                done(!reply.isError());
            });
    return true;
#else
    Q_UNUSED(title);
    Q_UNUSED(markupBody);
    Q_UNUSED(done);
    return false;
#endif
}

void DesktopNotifications::ActionInvoked(uint id, const QString& action) {
#ifdef VISTRAL_HAS_QTDBUS
    if (id == last_ && action == kDefaultAction && clicked_) {
        clicked_();
    }
#else
    Q_UNUSED(id);
    Q_UNUSED(action);
#endif
}

}  // namespace vistral::app
