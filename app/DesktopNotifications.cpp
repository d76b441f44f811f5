#include "app/DesktopNotifications.h"

#include <QCoreApplication>
#include <QVariantMap>

#ifdef VISTRAL_HAS_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace vistral::app {
namespace {

#ifdef VISTRAL_HAS_QTDBUS
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A note's own click is its "default" action.
const QString kDefaultAction = QStringLiteral("default");
// The bus is asked while the window waits: a service that does not answer
// soon is taken as none.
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

bool DesktopNotifications::Show(const QString& title, const QString& body) {
#ifdef VISTRAL_HAS_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No check for the service's name first: the bus starts a service that is
    // installed but not yet running when it is called.
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint{0} << QStringLiteral("vistral") << title
         << body << QStringList{kDefaultAction, title} << QVariantMap{} << int{-1};
    const QDBusMessage reply = bus.call(call, QDBus::Block, kReplyWaitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    last_ = reply.arguments().constFirst().toUInt();
    return true;
#else
    Q_UNUSED(title);
    Q_UNUSED(body);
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
