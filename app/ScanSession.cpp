/*
 * Runs scan passes, grid refreshes and details requests off the window thread and brings their
 * results back to it. The scan cycle calls StartScanPass and StartRefresh; each gathers its inputs
 * on the window thread and posts a task to its worker, and the task queues its result back to this
 * object. A pass's end is reported to the cycle through PassEnded. Passes, watch rounds and asked
 * servers share the passes_ worker, so they run one at a time. stopped_ is used on the window
 * thread alone, and each queued result tests it before calling a hook.
 */
#include "app/ScanSession.h"

#include <QTimer>
#include <cstdio>
#include <exception>

#include "scan/ScanPass.h"

namespace vistral::app {

ScanSession::ScanSession(QueryEngine::Echo echo, Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), engine_(lists_.found, this, echo) {
    // Started in the body, when all members are built, because the listener may call the details
    // handlers, which lock detailsMutex_.
    engine_.Start();
}

ScanSession::~ScanSession() {
    Stop();
}

void ScanSession::StartCycle(bool autoScan, bool sweepMode) {
    // The cast is made here because CycleActions is a private base, which make_unique could not
    // convert to. The cycle is stored before Start, since StartScanPass and StartRefresh read
    // cycle_.
    cycle_ =
        std::make_unique<ScanCycle>(lists_, static_cast<CycleActions&>(*this), autoScan, sweepMode);
    cycle_->Start();
}

void ScanSession::Stop() {
    // Set first, so that results already queued for the window thread are dropped when their turn
    // comes. The destructor calls Stop again after an explicit one, so each step here must bear a
    // second call.
    stopped_ = true;
    engine_.Stop();
    latestPass_.request_stop();
    passes_.Stop();
    refreshes_.Stop();
}

void ScanSession::StartScanPass() {
    if (stopped_) {
        return;
    }
    ScanPassInputs inputs;
    inputs.mode = cycle_->State().Mode();
    inputs.range = range_;
    inputs.monitor = lists_.monitor.Snapshot();
    // Each pass needs a fresh source: a stop request cannot be taken back, so the old one, once
    // used, would stop the new pass at once.
    latestPass_ = std::stop_source();
    const ScanMode mode = inputs.mode;
    passes_.Post([this, mode, inputs = std::move(inputs),
                  tabStop = latestPass_.get_token()](const std::stop_token& closing) {
        // Stopped by a tab change (the latest pass only) or by the close.
        std::stop_source either;
        // A stop_callback made on a token that is already stopped runs at once, so a pass stopped
        // while it waited for the worker begins with `either` stopped.
        const std::stop_callback onTab(tabStop, [&either] { either.request_stop(); });
        const std::stop_callback onClose(closing, [&either] { either.request_stop(); });
        std::string broadcastFailure;
        try {
            broadcastFailure = BroadcastFailure(
                RunScanPass(inputs, engine_.Udp(), engine_.Clock(), either.get_token()));
        } catch (const std::exception& failure) {
            // A failed pass ends like a finished one: the cycle goes on. It
            // should never happen, so it is not kept quiet.
            std::fprintf(stderr, "vistral: a scan pass failed: %s\n", failure.what());
        } catch (...) {
            std::fprintf(stderr, "vistral: a scan pass failed\n");
        }
        QMetaObject::invokeMethod(
            this,
            [this, mode, broadcastFailure = std::move(broadcastFailure)] {
                if (!stopped_) {
                    if (hooks_.broadcastFailure) {
                        hooks_.broadcastFailure(broadcastFailure);
                    }
                    // Told before PassEnded lets the cycle move on, with the mode this pass ran in
                    // rather than the current one. With 0 servers found and 3 shown, the flag is
                    // true.
                    if (hooks_.passEnded) {
                        hooks_.passEnded(mode, lists_.found.Size() + lists_.shown.Size() > 0);
                    }
                    cycle_->PassEnded();
                    hooks_.cycleChanged();
                }
            },
            Qt::QueuedConnection);
    });
}

void ScanSession::StopScanPass() {
    // A stopped pass still queues its ending, so the cycle gets a PassEnded for it too.
    latestPass_.request_stop();
}

void ScanSession::StartRefresh() {
    const Page page = cycle_->State().page;
    if (stopped_ || (page == Page::Scanner && !lists_.shownReady)) {
        return;  // no snapshot yet: the grid keeps what it shows
    }
    // The sort and the headers are asked for here, on the window thread, and the worker gets
    // copies; the hooks are not called from the worker.
    const ui::GridSort sort = hooks_.gridSort ? hooks_.gridSort(page) : ui::GridSort{};
    refreshes_.Post([this, page, sort, headers = hooks_.headers()](const std::stop_token&) {
        const std::vector<std::string> shown = lists_.shown.Snapshot();
        auto grid = page == Page::Scanner ? ScannerGrid(shown, headers)
                                          : MonitorGrid(lists_.monitor.Snapshot(), shown, headers);
        // The sort keys and the filter's texts here too: at ten thousand rows
        // they cost the window thread more than the rest of the refresh.
        auto prepared = ui::PrepareRows(grid, sort);
        QMetaObject::invokeMethod(
            this,
            [this, page, grid = std::move(grid), prepared = std::move(prepared)]() mutable {
                if (!stopped_) {
                    hooks_.gridReady(page, std::move(grid), std::move(prepared));
                }
            },
            Qt::QueuedConnection);
    });
}

void ScanSession::WatchRound(std::vector<std::string> collect, std::vector<std::string> send,
                             std::function<void(std::vector<GridRow>)> ready) {
    if (stopped_) {
        return;
    }
    // On the passes' worker: what this round sends is never taken as an
    // answer to the last one.
    passes_.Post([this, collect = std::move(collect), send = std::move(send),
                  ready = std::move(ready),
                  headers = hooks_.headers()](const std::stop_token& closing) mutable {
        // With nothing to collect, `ready` is not called and the found list is left as it is.
        if (!collect.empty()) {
            StringList answered;
            // Taking empties the shared list, so the next round sees only what arrives after this
            // point.
            answered.TakeUnsorted(lists_.found);
            auto grid = MonitorGrid(collect, answered.Snapshot(), headers);
            QMetaObject::invokeMethod(
                this,
                [this, ready = std::move(ready), grid = std::move(grid)]() mutable {
                    if (!stopped_) {
                        ready(std::move(grid));
                    }
                },
                Qt::QueuedConnection);
        }
        if (send.empty()) {
            return;
        }
        ScanPassInputs inputs;
        inputs.mode = ScanMode::Monitor;
        inputs.monitor = std::move(send);
        try {
            RunScanPass(inputs, engine_.Udp(), engine_.Clock(), closing);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "vistral: a watch pass failed: %s\n", failure.what());
        }
    });
}

void ScanSession::AskServers(std::vector<std::string> addresses, std::chrono::milliseconds wait,
                             std::function<void(std::vector<GridRow>)> ready) {
    if (stopped_) {
        return;
    }
    // The addresses are copied here because the timer below needs them too.
    passes_.Post([this, addresses](const std::stop_token& closing) {
        ScanPassInputs inputs;
        inputs.mode = ScanMode::Monitor;
        inputs.monitor = addresses;
        try {
            RunScanPass(inputs, engine_.Udp(), engine_.Clock(), closing);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "vistral: asking servers failed: %s\n", failure.what());
        }
    });
    // `wait` counts from this call, not from the end of the sending. The reading is posted to the
    // same worker, so the two do not overlap.
    QTimer::singleShot(
        wait, this, [this, addresses = std::move(addresses), ready = std::move(ready)] {
            if (stopped_) {
                return;
            }
            passes_.Post(
                [this, addresses, ready, headers = hooks_.headers()](const std::stop_token&) {
                    auto grid = MonitorGrid(addresses, lists_.found.Snapshot(), headers);
                    QMetaObject::invokeMethod(
                        this,
                        [this, ready, grid = std::move(grid)]() mutable {
                            if (!stopped_) {
                                ready(std::move(grid));
                            }
                        },
                        Qt::QueuedConnection);
                });
        });
}

void ScanSession::RequestDetails(const Endpoint& server) {
    {
        // The server is noted before the request goes out, so that a quick reply finds it. The
        // lock is needed because Deliver reads it on the listener thread.
        const std::lock_guard lock(detailsMutex_);
        detailsServer_ = server;
    }
    engine_.RequestDetails(server);
}

void ScanSession::PlayersReceived(std::string datagram, Completeness completeness) {
    // `rules` stays empty here, as `players` does in RulesReceived, so the receiver can tell the
    // two kinds of reply apart.
    DetailsReply reply;
    reply.players = DecodePlayers(datagram);
    reply.partial = completeness == Completeness::Partial;
    Deliver(std::move(reply));
}

void ScanSession::RulesReceived(std::string rulesText, Completeness completeness) {
    DetailsReply reply;
    reply.rules = DecodeRules(rulesText);
    reply.partial = completeness == Completeness::Partial;
    Deliver(std::move(reply));
}

void ScanSession::Deliver(DetailsReply reply) {
    {
        // The listener hands over only the details server's replies.
        const std::lock_guard lock(detailsMutex_);
        reply.server = detailsServer_;
    }
    QMetaObject::invokeMethod(
        this,
        [this, reply = std::move(reply)]() mutable {
            if (!stopped_ && hooks_.detailsReceived) {
                hooks_.detailsReceived(std::move(reply));
            }
        },
        Qt::QueuedConnection);
}

}  // namespace vistral::app
