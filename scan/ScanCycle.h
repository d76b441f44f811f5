#pragma once
// The scan cycle as logic the window drives: the tick's snapshot, the timer's
// stages (500, 2000, 5000 ms), the pass that re-enables the timer or leaves it
// resting, and what the menu and page handlers do to it. No window, no clock:
// the owner runs the timer from `State()` and reports what happens.

#include <atomic>
#include <string_view>

#include "query/StringList.h"
#include "scan/ScanTargets.h"

namespace vistral {

// The lists the cycle works on, shared with the listener and the refresh.
struct ScanLists {
    StringList found;    // rows received since the last tick
    StringList shown;    // the snapshot of the last tick, sorted
    StringList monitor;  // the watch list
    std::atomic<bool> shownReady{false};
};

// What the cycle asks its owner to do.
class CycleActions {
  public:
    virtual ~CycleActions() = default;
    virtual void StartScanPass() = 0;
    virtual void StopScanPass() = 0;  // the latest pass sends nothing more
    virtual void StartRefresh() = 0;
};

enum class Page { Scanner, Monitor };

inline constexpr std::string_view kScanningStatus = "Scaning...";
inline constexpr std::string_view kIdleStatus = "Idle.";

struct CycleState {
    bool timerEnabled = true;
    int intervalMs = 500;
    bool autoScan = false;       // as the settings say (N20); the owner tells the cycle
    bool refreshEnabled = true;  // N19, which the settings show only while autoScan is off
    bool sweepMode = true;       // as the settings say (per, else Brc)
    Page page = Page::Scanner;
    std::string_view passStatus = kIdleStatus;  // status panel 0

    bool FileItemsEnabled() const { return page == Page::Monitor; }  // adds, dels, edits
    // The mode a pass starting now uses.
    ScanMode Mode() const {
        return page == Page::Monitor ? ScanMode::Monitor
               : sweepMode           ? ScanMode::Sweep
                                     : ScanMode::Broadcast;
    }
};

class ScanCycle {
  public:
    static constexpr int kFirstStage = 500;
    static constexpr int kSecondStage = 2000;
    static constexpr int kRestingStage = 5000;

    ScanCycle(ScanLists& lists, CycleActions& actions, bool autoScan, bool sweepMode);

    const CycleState& State() const { return state_; }

    void Start();      // at creation: the first pass
    void Tick();       // Timer1's tick
    void PassEnded();  // a pass finished, on the owner's thread
    void RefreshClicked();
    // The settings changed: automatic scanning on or off; the sweep (true) or
    // the broadcast chosen.
    void SetAutoScan(bool on);
    void SetSweepMode(bool sweep);
    void RangeDialogOpened();
    void RangeDialogClosed();
    void WatchListChanged();
    void TrayHidden();    // minimised to the tray: the cycle rests
    void TrayRestored();  // restored: a pass at once, the cycle from its first stage
    void PageChanging();
    void PageChanged(Page page);

  private:
    void StartPass();

    ScanLists& lists_;
    CycleActions& actions_;
    CycleState state_;
};

}  // namespace vistral
