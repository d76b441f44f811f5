#pragma once
// Notes through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), where the program was
// built with Qt D-Bus. The window never waits for the service: a note is sent
// and its answer comes later, one note at a time.

#include <QObject>
#include <QString>
#include <functional>

namespace vistral::app {

// How a note asks to be shown.
struct NoteHints {
    bool staysUntilSeen = false;  // never expires, and is urgent enough to stay listed
    bool sound = false;           // with the desktop's sound for a new message
};

class DesktopNotifications : public QObject {
    Q_OBJECT
  public:
    // `clicked` runs when the user clicks the last note shown.
    explicit DesktopNotifications(std::function<void()> clicked, QObject* parent = nullptr);

    // Sends a note whose body is markup (escape what it quotes); `done` runs
    // with whether it was shown, once the service answered or the wait ran
    // out. False, and no `done`, when there is no bus or a note is on its way.
    bool Send(const QString& title, const QString& markupBody, const NoteHints& hints,
              std::function<void(bool)> done);
    // A note is on its way and its answer has not come.
    bool Busy() const { return busy_; }
    // The service said it plays the sounds notes ask for (asked once, at start).
    bool PlaysSound() const { return playsSound_; }

  private Q_SLOTS:
    // The service's signal: the note `id` was clicked (its default action).
    void ActionInvoked(uint id, const QString& action);

  private:
    std::function<void()> clicked_;
    uint last_ = 0;
    bool busy_ = false;
    bool playsSound_ = false;
};

}  // namespace vistral::app
