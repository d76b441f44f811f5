#include "scan/ScanCycle.h"

namespace vistral {

ScanCycle::ScanCycle(ScanLists& lists, CycleActions& actions, bool autoScan, bool sweepMode)
    : lists_(lists), actions_(actions) {
    state_.autoScan = autoScan;
    state_.sweepMode = sweepMode;
}

void ScanCycle::Start() {
    StartPass();
}

void ScanCycle::StartPass() {
    // A pass holds the timer from its start to its end.
    state_.timerEnabled = false;
    state_.passStatus = kScanningStatus;
    actions_.StartScanPass();
}

void ScanCycle::Tick() {
    // Taking and emptying are one step, so no row stored meanwhile is lost. The
    // sort is left to the refresh, which reads the snapshot on its own thread.
    lists_.shownReady = false;
    lists_.shown.TakeUnsorted(lists_.found);
    lists_.shownReady = true;
    StartPass();
    if (state_.intervalMs == kSecondStage) {
        state_.intervalMs = kRestingStage;
    }
    if (state_.intervalMs == kFirstStage) {
        state_.intervalMs = kSecondStage;
    }
    actions_.StartRefresh();
}

void ScanCycle::PassEnded() {
    if (state_.autoScan || state_.intervalMs != kRestingStage) {
        state_.timerEnabled = true;
    }
    state_.passStatus = kIdleStatus;
    state_.refreshEnabled = true;
}

void ScanCycle::RefreshClicked() {
    state_.refreshEnabled = false;
    Tick();
}

void ScanCycle::SetAutoScan(bool on) {
    state_.autoScan = on;
    if (on) {
        state_.timerEnabled = true;
    }
}

void ScanCycle::SetSweepMode(bool sweep) {
    state_.sweepMode = sweep;
    state_.intervalMs = kFirstStage;
}

void ScanCycle::RangeDialogOpened() {
    state_.timerEnabled = false;
}

void ScanCycle::RangeDialogClosed() {
    state_.intervalMs = kFirstStage;
    state_.timerEnabled = true;
}

void ScanCycle::WatchListChanged() {
    state_.intervalMs = kFirstStage;
}

void ScanCycle::TrayHidden() {
    state_.timerEnabled = false;
}

void ScanCycle::TrayRestored() {
    state_.intervalMs = kFirstStage;
    state_.timerEnabled = true;
    StartPass();
}

void ScanCycle::PageChanging() {
    actions_.StopScanPass();
    state_.intervalMs = kFirstStage;
}

void ScanCycle::PageChanged(Page page) {
    state_.page = page;
    lists_.found.Clear();
    lists_.shown.Clear();
    StartPass();
}

}  // namespace vistral
