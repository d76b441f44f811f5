#pragma once
// The details request (Serverinfo1Click's work) and the showing of its
// replies (ShowDetails): which server the details window shows, what is sent
// to it, and what the window shows of the replies that come back.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ScanSession.h"
#include "query/Details.h"
#include "query/NameCache.h"
#include "scan/ServerGrid.h"
#include "ui/ShownText.h"

namespace vistral::app {

// What the request drives: the details window.
class DetailsView {
  public:
    virtual ~DetailsView() = default;
    virtual bool IsShown() const = 0;
    // Header row and one empty row; the previous server's lines are gone.
    virtual void ResetDisplay() = 0;
    virtual void ClearValues() = 0;  // the six summary values
    // "Server info: " and the name, in the interface language.
    virtual void SetServerCaption(const QString& serverName) = 0;
    // Shows the window: centred over the main window at its first showing,
    // moved up when its bottom edge is below the screen.
    virtual void ShowOverMain() = 0;
    // `partial`: a reply shown is what came of a split reply that lost a part,
    // and the window says so. `gameNote`, the program's own text, follows the
    // summary's game line.
    virtual void Show(const std::vector<DetailsRow>& cells, const DetailsSummary& summary,
                      bool partial, const QString& gameNote) = 0;
};

class DetailsRequest {
  public:
    static constexpr std::chrono::milliseconds kPause{200};

    struct Hooks {
        std::function<void(const Endpoint&)> send;  // the details datagrams
        // Runs the rest of the request later, on the window thread; the window
        // stays responsive meanwhile.
        std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
        std::function<void(const ui::ShownText&)> setTrayHint;
        // A server's host name to its address without waiting: the look-up
        // starts with the request and its answer is taken after the pause.
        HostResolver lookUp = CachedHostAddress;
        // Whether bots are counted apart: the summary then tells the server's
        // bots where its reply counted them. None: never.
        std::function<bool()> countBotsApart = {};
        // The address cell of the server whose details are now shown.
        std::function<void(const std::string&)> chosen = nullptr;
    };

    DetailsRequest(DetailsView& view, Hooks hooks);

    // The request for `row`, the selected row of the grid of the visible tab.
    // A grid click acts only while the window is shown; a menu item also
    // shows the window and sets the tray hint.
    enum class Source { GridClick, MenuItem };
    void Request(const GridRow& row, Source source);

    // A reply decoded on the listener thread, now on the window thread.
    void Received(const DetailsReply& reply);

    // Shows the replies shown again, as the settings now say; nothing when
    // none has been shown since the last request.
    void Reshow();

    // The address of the server last chosen (column 0 of its row).
    const std::string& SelectedAddress() const { return selectedAddress_; }
    // The server whose replies are shown; nothing before the first request
    // and after a request whose address could not be read.
    const std::optional<Endpoint>& Server() const { return server_; }
    // The row the request was made for, and the players shown, in the
    // window's order.
    const GridRow& Row() const { return row_; }
    const std::vector<Player>& Players() const { return players_; }

  private:
    void Continue(const GridRow& row, Source source);
    void ShowDetails();

    DetailsView& view_;
    Hooks hooks_;
    std::string selectedAddress_;
    std::optional<Endpoint> server_;
    GridRow row_;
    std::vector<Player> players_;
    std::vector<Rule> rules_;
    bool rulesReady_ = false;
    // The players or rules shown are not all the server sent.
    bool playersPartial_ = false;
    bool rulesPartial_ = false;
    bool shown_ = false;  // replies of the request in force are shown
};

// "host:port" as a server to query: the host given to `resolve`, the port a
// whole number from 1 to 65535. Nothing when either cannot be read.
std::optional<Endpoint> DetailsServerOf(const std::string& address, const HostResolver& resolve);

}  // namespace vistral::app
