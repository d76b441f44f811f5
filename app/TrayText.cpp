/*
 * Chooses whether a tray message's body goes out as markup or as plain text. The constructor asks
 * the session bus without blocking, and the reply sets the choice. Body reads it at each call, so
 * the same text may be markup before the reply and plain after it.
 */
#include "app/TrayText.h"

#ifdef VISTRAL_HAS_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif

namespace vistral::app {

TrayText::TrayText(QObject* parent) : QObject(parent) {
#ifdef VISTRAL_HAS_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // What Qt asks before it puts the icon in such a tray.
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher")
            << QStringLiteral("IsStatusNotifierHostRegistered");
        // Owned by this object, so no reply reaches the lambda once the object is gone.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* answered) {
                    answered->deleteLater();
                    const QDBusPendingReply<QDBusVariant> reply = *answered;
                    // An error, such as no watcher on the bus, counts as no: plain text.
                    throughNotifications_ = !reply.isError() && reply.value().variant().toBool();
                    known_ = true;
                });
        return;
    }
#endif
    throughNotifications_ = false;
    known_ = true;
}

QString TrayText::Body(const ui::ShownText& text) const {
    return throughNotifications_ ? text.Markup() : text.Plain();
}

}  // namespace vistral::app
