#pragma once
// Hands what a player search finds over to the window thread: each call of
// the search's thread becomes a queued call on `context`'s thread. The owner
// makes one for each search, so that what an older search still hands over
// can be told apart.

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>
#include <vector>

#include "query/PlayerSearch.h"

namespace vistral::app {

class SearchHandOver : public PlayerSearchSink {
  public:
    struct Calls {
        std::function<void(const Endpoint& server, std::vector<Player> players)> answered;
        std::function<void()> cut = [] {};
        std::function<void()> finished;
    };
    SearchHandOver(QObject& context, Calls calls) : context_(context), calls_(std::move(calls)) {}

    void ServerAnswered(const Endpoint& server, std::vector<Player> players) override {
        QMetaObject::invokeMethod(
            &context_,
            [answered = calls_.answered, server, players = std::move(players)]() mutable {
                answered(server, std::move(players));
            },
            Qt::QueuedConnection);
    }
    void ResultsCut() override {
        QMetaObject::invokeMethod(&context_, calls_.cut, Qt::QueuedConnection);
    }
    void SearchFinished(std::size_t, std::size_t) override {
        QMetaObject::invokeMethod(&context_, calls_.finished, Qt::QueuedConnection);
    }

  private:
    QObject& context_;
    Calls calls_;
};

}  // namespace vistral::app
