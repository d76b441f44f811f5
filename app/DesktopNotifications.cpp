/*
 * Sends desktop notes over the session bus to the freedesktop notification service, without
 * blocking the window thread. The constructor subscribes to clicks and asks whether the service
 * plays sounds; Send then allows one unanswered note at a time, guarded by busy_, and remembers
 * the id the service gave it. ActionInvoked compares that id to tell a click on the latest note
 * from others. Built without QtDBus, Send returns false and clicks do nothing.
 */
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
        const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                                QStringLiteral("GetCapabilities"));
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, kReplyWaitMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* answered) {
                    answered->deleteLater();
                    const QDBusPendingReply<QStringList> reply = *answered;
                    // The answer comes after the constructor has returned, so playsSound_ is not
                    // settled until then. An error or a timeout counts as no sound.
                    playsSound_ =
                        !reply.isError() && reply.value().contains(QStringLiteral("sound"));
                });
    }
#endif
}

bool DesktopNotifications::Send(const QString& title, const QString& markupBody,
                                const NoteHints& hints, std::function<void(bool)> done) {
#ifdef VISTRAL_HAS_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No check for the service's name first: the bus starts a service that is
    // installed but not yet running when it is called.
    if (busy_ || !bus.isConnected()) {
        // With false the note was not sent and `done` is never called, so the caller must act on
        // the return value itself.
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hinted;
    if (hints.staysUntilSeen) {
        // D-Bus takes the type from the C++ value, and the urgency hint must be a byte; a plain 2
        // would go out as a 32-bit integer.
        hinted.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar{2}));  // critical
    }
    if (hints.sound) {
        hinted.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    }
    // No expiry for a note that stays until seen; the service's own otherwise.
    call << QCoreApplication::applicationName() << uint{0} << QStringLiteral("vistral") << title
         << markupBody << QStringList{kDefaultAction, title} << hinted
         << int{hints.staysUntilSeen ? 0 : -1};
    busy_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReplyWaitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                // Cleared before `done` runs, so `done` may itself send the next note.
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
    Q_UNUSED(hints);
    Q_UNUSED(done);
    return false;
#endif
}

// The service signals clicks on other programs' notes too, hence the id check. After notes 7 and
// 8, a click on 7 is ignored, since last_ holds 8. The constructor connects this slot by its
// written signature, so the two must change together.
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
