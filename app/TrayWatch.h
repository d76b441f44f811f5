#pragma once
// The watches' own queries while the window sits in the tray: the scan cycle
// rests there, so every resting interval the watched servers, and only they,
// are asked as the watch list's servers are, and their rows go to the
// watches. With nothing watched, or while the cycle still runs, nothing is sent.

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "scan/ServerGrid.h"

namespace vistral::app {

class ScanSession;

class TrayWatch : public QObject {
  public:
    struct Hooks {
        std::function<std::vector<std::string>()> servers;  // the watched address cells
        std::function<bool()> cycleResting;  // no pass and no tick of the cycle to come
        std::function<void(const std::vector<GridRow>&)> refreshed;  // a round's rows
    };
    // A round every `intervalMs`, its answers read `answerWaitMs` after it: the
    // cycle's resting interval and a LAN's answer with its ping to spare,
    // unless a test asks otherwise.
    TrayWatch(ScanSession& session, Hooks hooks, QObject* parent = nullptr,
              int intervalMs = kRestingIntervalMs, int answerWaitMs = kAnswerWaitMs);
    static constexpr int kRestingIntervalMs = 5000;
    static constexpr int kAnswerWaitMs = 1500;

    // The window went to the tray (true) or came back.
    void SetInTray(bool inTray);
    // The watched servers changed: the rounds start or stop with them.
    void WatchChanged();
    // No more rounds, as out of the tray; the close calls it.
    void Stop() { SetInTray(false); }
    bool Running() const { return timer_.isActive(); }

  private:
    void Round();
    void ReadAnswers();

    ScanSession& session_;
    Hooks hooks_;
    QTimer timer_;
    QTimer answers_;
    bool inTray_ = false;
    std::vector<std::string> asked_;  // by the last round, whose answers are read next
};

}  // namespace vistral::app
