#pragma once
// The details window's players and ping chart kept to the refreshes' history:
// shown as the View menu's tick says, for the server whose details the window
// shows, drawn again after each refresh.

#include <chrono>
#include <functional>
#include <string>

#include "scan/ServerHistory.h"

namespace vistral::ui {
class Tplrs;
}

namespace vistral::app {

class DetailsChart {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `history` and `window` outlive the chart.
    DetailsChart(const ServerHistory& history, ui::Tplrs& window, Clock clock);

    // The tick: the window grows by the chart or goes back to its design.
    void SetShown(bool shown);
    // The server whose details the window shows now, by its address cell.
    void ServerChosen(const std::string& address);
    const std::string& Address() const { return address_; }
    // The history as it stands now, in the interface language in force; only
    // while the chart shows.
    void Redraw();

  private:
    const ServerHistory& history_;
    ui::Tplrs& window_;
    Clock clock_;
    std::string address_;
};

}  // namespace vistral::app
