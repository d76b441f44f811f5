#include "app/TrayWatch.h"

#include <QPointer>

#include "app/ScanSession.h"
#include "scan/ScanCycle.h"

namespace vistral::app {

static_assert(TrayWatch::kRestingIntervalMs == ScanCycle::kRestingStage);
static_assert(TrayWatch::kAnswerWaitMs < TrayWatch::kRestingIntervalMs);

TrayWatch::TrayWatch(ScanSession& session, Hooks hooks, QObject* parent, int intervalMs,
                     int answerWaitMs)
    : QObject(parent), session_(session), hooks_(std::move(hooks)) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &TrayWatch::Round);
    answers_.setSingleShot(true);
    answers_.setInterval(answerWaitMs);
    connect(&answers_, &QTimer::timeout, this, &TrayWatch::ReadAnswers);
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
        answers_.stop();
        asked_.clear();
    }
}

void TrayWatch::Round() {
    asked_.clear();
    if (!hooks_.cycleResting()) {
        return;  // the cycle's own refreshes feed the watches and take what answers
    }
    asked_ = hooks_.servers();
    session_.WatchRound({}, asked_, {});
    answers_.start();
}

void TrayWatch::ReadAnswers() {
    // What answered since the last reading, the answers to this round among it.
    if (asked_.empty() || !hooks_.cycleResting()) {
        return;
    }
    session_.WatchRound(asked_, {}, [self = QPointer(this)](std::vector<GridRow> rows) {
        if (self && self->inTray_) {
            self->hooks_.refreshed(rows);
        }
    });
}

}  // namespace vistral::app
