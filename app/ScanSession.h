#pragma once
// The program's scanning, owned by the application rather than by a window:
// the query engine, the shared lists, the scan cycle and its two long-lived
// workers (one for scan passes, one for refreshes). The window drives it from
// its handlers; what the workers produce comes back through the hooks, always
// on the window thread.

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/WorkerThread.h"
#include "query/Details.h"
#include "query/QueryEngine.h"
#include "scan/ScanCycle.h"
#include "scan/ServerGrid.h"
#include "ui/PreparedRows.h"

namespace vistral::app {

// One details reply, decoded on the listener thread.
struct DetailsReply {
    Endpoint server;  // the server it came from
    std::optional<std::vector<Player>> players;
    std::optional<std::vector<Rule>> rules;
    bool partial = false;  // what arrived of a split reply that lost a part
};

class ScanSession : public QObject, private CycleActions, private DetailsSink {
  public:
    struct Hooks {
        std::function<GridHeaders()> headers;  // the grids' header texts in force
        // A page's grid with what its refresh prepared of the rows for the
        // sort `gridSort` told when the refresh started.
        std::function<void(Page, std::vector<GridRow>, ui::PreparedRows)> gridReady;
        std::function<void()> cycleChanged;  // the cycle's state moved on its own
        std::function<void(DetailsReply)> detailsReceived;
        // After each pass: why its broadcast reached no network, empty when
        // it did or the pass did not broadcast.
        std::function<void(const std::string&)> broadcastFailure;
        // After each pass: how it scanned, and whether the Scanner grid has
        // a row to show (found by it, or shown before it).
        std::function<void(ScanMode, bool anyRow)> passEnded = nullptr;
        // How a page's grid is sorted now; none: the standard order.
        std::function<ui::GridSort(Page)> gridSort = nullptr;
    };

    // Opens the socket and starts the listener (not when the socket failed:
    // the engine's SocketError then says why).
    ScanSession(QueryEngine::Echo echo, Hooks hooks, QObject* parent = nullptr);
    ~ScanSession() override;

    // The cycle from its first pass; the watch list must be in place.
    void StartCycle(bool autoScan, bool sweepMode);
    void SetSweepRange(const SweepRange& range) { range_ = range; }

    ScanCycle& Cycle() { return *cycle_; }
    const CycleState& State() const { return cycle_->State(); }
    ScanLists& Lists() { return lists_; }
    QueryEngine& Engine() { return engine_; }

    // The details datagrams to `server`, whose replies come back through detailsReceived.
    void RequestDetails(const Endpoint& server);

    // One round of a watch that runs while the cycle rests: the rows of
    // `collect` (watch-list entries or address cells) from what answered since
    // the last round, as the Monitor grid has them (one row each, "Time out"
    // for a server that did not answer), handed to `ready`; then a watch-list
    // pass to `send` alone. Everything else received meanwhile is dropped.
    void WatchRound(std::vector<std::string> collect, std::vector<std::string> send,
                    std::function<void(std::vector<GridRow>)> ready);

    // `addresses` (watch-list entries or address cells) asked as a watch-list
    // pass asks, and their rows, as the Monitor grid has them ("Time out" for
    // a server that did not answer), handed to `ready` after `wait`. The
    // cycle's lists are read, not taken: the cycle goes on as it was.
    void AskServers(std::vector<std::string> addresses, std::chrono::milliseconds wait,
                    std::function<void(std::vector<GridRow>)> ready);

    // Stops the listener and both workers; nothing comes back after it.
    void Stop();

  private:
    // CycleActions
    void StartScanPass() override;
    void StopScanPass() override;
    void StartRefresh() override;
    // DetailsSink, on the listener thread
    void PlayersReceived(std::string datagram, Completeness completeness) override;
    void RulesReceived(std::string rulesText, Completeness completeness) override;

    void Deliver(DetailsReply reply);

    Hooks hooks_;
    ScanLists lists_;
    QueryEngine engine_;
    std::unique_ptr<ScanCycle> cycle_;
    SweepRange range_;
    WorkerThread passes_{"vistral-passes"};
    WorkerThread refreshes_{"vistral-grids"};
    std::stop_source latestPass_;
    std::mutex detailsMutex_;
    Endpoint detailsServer_;
    bool stopped_ = false;
};

}  // namespace vistral::app
