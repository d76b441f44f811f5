#include "app/TrayWatch.h"

#include <QPointer>

#include "app/ScanSession.h"
#include "scan/ScanCycle.h"

namespace vistral::app {

static_assert(TrayWatch::kRestingIntervalMs == ScanCycle::kRestingStage);

TrayWatch::TrayWatch(ScanSession& session, Hooks hooks, QObject* parent, int intervalMs)
    : QObject(parent), session_(session), hooks_(std::move(hooks)) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &TrayWatch::Round);
}

void TrayWatch::SetInTray(bool inTray) {
    inTray_ = inTray;
    WatchChanged();
}

void TrayWatch::WatchChanged() {
    const bool wanted = inTray_ && !hooks_.servers().empty();
    if (wanted && !timer_.isActive()) {
        timer_.start();
        Round();  // the first queries at once; their answers at the next round
    } else if (!wanted && timer_.isActive()) {
        timer_.stop();
        asked_.clear();
    }
}

void TrayWatch::Round() {
    if (!hooks_.cycleResting()) {
        // The cycle's own refreshes feed the watches and take what answers;
        // the rounds start afresh once it rests.
        asked_.clear();
        return;
    }
    std::vector<std::string> send = hooks_.servers();
    std::vector<std::string> collect;
    collect.swap(asked_);
    asked_ = send;
    session_.WatchRound(std::move(collect), std::move(send),
                        [self = QPointer(this)](std::vector<GridRow> rows) {
                            if (self && self->inTray_) {
                                self->hooks_.refreshed(rows);
                            }
                        });
}

}  // namespace vistral::app
