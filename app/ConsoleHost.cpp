/*
 * Runs the remote consoles from window to server and back. Open makes or finds the record of an
 * address, and its window's send hook leads to Send, which resolves the address, makes a
 * ConsoleLink where needed and queues the command there. The outcome returns to Finished on the
 * window thread, which shows it and, after a success, tells the vault and asks for the map list.
 * Hooks and link callbacks hold references to the records, so a record must stay in consoles_ as
 * long as its window or link exists. The menu functions at the end lead into Open and Kick.
 */
#include "app/ConsoleHost.h"

#include <QMenu>
#include <QTableWidget>

#include "app/DetailsRequest.h"
#include "app/Lang.h"
#include "app/PasswordVault.h"
#include "query/NameCache.h"
#include "query/RconCommands.h"
#include "ui/ConsoleWindow.h"
#include "ui/Pls.h"

namespace vistral::app {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

ui::ShownText Said(const QString& format, const QString& address) {
    return ui::ShownText::Fill(format, {ui::ShownText::FromText(address)});
}

}  // namespace

// Members are freed in reverse order, so the link, declared after the window, goes first and its
// worker has ended before the window is destroyed.
struct ConsoleHost::Console {
    std::string address;
    QString shownAddress;
    Endpoint server;  // as last read from the address
    RconProtocol protocol = RconProtocol::Source;
    std::unique_ptr<ui::ConsoleWindow> window;
    std::unique_ptr<ConsoleLink> link;  // while the window shows
    std::string password;               // the one the commands in flight were sent with
    bool mapsAsked = false;
    bool confirmed = false;  // the vault has heard of the password and tick in force
    QString confirmedPassword;
    bool confirmedTick = false;
};

// An empty text means there is nothing to report: the command succeeded or was cancelled. The
// seconds are used for TooManyFailures alone, so callers may pass 0 with the other errors.
ui::ShownText ConsoleFailure(const RconResult& result, const QString& address,
                             long long secondsToWait) {
    const InterfaceTexts& t = Texts();
    switch (result.error) {
        case RconError::None:
        case RconError::Cancelled:
            return {};
        case RconError::BadPassword:
            return Said(t.sConsoleBadPassword, address);
        case RconError::ChallengeRefused:
            return Said(t.sConsoleChallengeRefused, address);
        case RconError::TimedOut:
            return Said(t.sConsoleTimedOut, address);
        case RconError::TooManyFailures:
            return ui::ShownText::Fill(t.sConsoleTooManyFailures,
                                       {ui::ShownText::FromText(address),
                                        ui::ShownText::FromText(QString::number(secondsToWait))});
        case RconError::ConnectFailed:
            return Said(t.sConsoleConnectFailed, address);
        case RconError::Closed:
            return Said(t.sConsoleClosed, address);
        case RconError::Malformed:
            return Said(t.sConsoleMalformed, address);
        case RconError::BadInput:
            return ui::ShownText::FromText(t.sConsoleBadInput);
    }
    return {};
}

ConsoleHost::ConsoleHost(PasswordVault& passwords, RconFailureLimit& failures, RconLimits limits)
    : passwords_(passwords), failures_(failures), limits_(limits) {}

ConsoleHost::~ConsoleHost() {
    StopAll();
}

ui::ConsoleWindow& ConsoleHost::Open(const GridRow& row) {
    const std::string& address = Cell(row, GridColumn::Address);
    // The first opening of an address inserts an empty slot here, filled below through this
    // reference. Rows with the same address cell share one console.
    std::unique_ptr<Console>& slot = consoles_[address];
    if (!slot) {
        slot = std::make_unique<Console>();
        Console& console = *slot;
        console.address = address;
        console.shownAddress = ui::ShownText::FromCell(address).Plain();
        console.window = std::make_unique<ui::ConsoleWindow>(ui::ConsoleWindow::Hooks{
            .send = [this, &console](const QString& command) { Send(console, command); },
            .closed =
                [&console] {
                    // Freeing the link cancels the running command and drops its outcome, so
                    // Finished will not come to end the busy state; the next line does that
                    // instead.
                    console.link.reset();
                    console.window->SetBusy(false);
                }});
        ApplyCaptions(console.window.get());
        // The vault is asked at the first opening only, so opening the console again does not
        // replace a password typed into the window since.
        const PasswordOffer offer = passwords_.Offer(PasswordPurpose::Console, Q(console.address));
        console.window->SetPassword(offer.password, offer.remembered);
        if (offer.sayRunOnly) {
            console.window->ShowState(ui::ShownText::FromText(Texts().sPasswordsRunOnly));
        }
    }
    Console& console = *slot;
    // The row says which console the server speaks; a refresh may have told it since.
    console.protocol =
        Cell(row, GridColumn::Engine) == "1" ? RconProtocol::GoldSrc : RconProtocol::Source;
    console.window->SetServer(ui::ShownText::FromServer(Cell(row, GridColumn::Name)),
                              console.shownAddress);
    console.window->show();
    console.window->raise();
    console.window->activateWindow();
    return *console.window;
}

// Opens the window first because both results are shown in it. Nothing is sent from here: the
// command waits in the line for the user, and a name KickCommand gives no command for leaves a
// state text instead.
ui::ConsoleWindow& ConsoleHost::Kick(const GridRow& row, const std::string& player) {
    ui::ConsoleWindow& window = Open(row);
    if (const std::optional<std::string> command = KickCommand(player)) {
        window.PutCommand(Q(*command));
    } else {
        window.ShowState(ui::ShownText::Fill(Texts().sConsoleKickRefused,
                                             {ui::ShownText::FromPlayerName(player)}));
    }
    return window;
}

std::vector<QWidget*> ConsoleHost::Windows() const {
    std::vector<QWidget*> windows;
    for (const auto& [address, console] : consoles_) {
        windows.push_back(console->window.get());
    }
    return windows;
}

// Freeing a link waits for its thread. The windows and records stay, and a later Send makes a new
// link.
void ConsoleHost::StopAll() {
    for (auto& [address, console] : consoles_) {
        console->link.reset();
    }
}

void ConsoleHost::Send(Console& console, const QString& command) {
    ui::ConsoleWindow& window = *console.window;
    // Resolved again for each command, since a host name may lead to another address than it did
    // last time. Without an address the window is never set busy, as no outcome would come to end
    // that.
    const std::optional<Endpoint> server = DetailsServerOf(console.address, CachedHostAddress);
    if (!server) {
        window.ShowState(Said(Texts().sConsoleNoAddress, console.shownAddress));
        return;
    }
    // A link is bound to one endpoint for its whole life, so a changed address needs a new one.
    // The assignment frees the old link, which cancels whatever it still had under way.
    if (!console.link || *server != console.server) {
        console.server = *server;
        console.link = std::make_unique<ConsoleLink>(
            console.protocol, *server, limits_, failures_,
            [this, &console](const ConsoleLink::Outcome& outcome) { Finished(console, outcome); });
        // The maps listed so far came from the former link's server, so the next success asks
        // again.
        console.mapsAsked = false;
    }
    // Kept so that Finished confirms the password the server really took, even if the field was
    // edited while the answer was on its way.
    console.password = window.Password().toStdString();
    window.ShowSent(command);
    window.SetBusy(true);
    window.ShowState(Said(Texts().sConsoleWaiting, console.shownAddress));
    console.link->Run(console.password, command.toStdString());
}

void ConsoleHost::Finished(Console& console, const ConsoleLink::Outcome& outcome) {
    ui::ConsoleWindow& window = *console.window;
    const RconResult& result = outcome.result;
    // A quiet outcome leaves the busy state, output and state text alone, because the user may
    // have sent a command of their own meanwhile. A failed map listing is dropped without a word.
    if (outcome.quiet) {
        if (result.ok()) {
            window.SetMaps(ParseMapList(result.output));
        }
        return;
    }
    window.SetBusy(false);
    window.ShowOutput(result.output);
    const long long wait = result.error == RconError::TooManyFailures
                               ? failures_.SecondsToWait(console.server.Text())
                               : 0;
    window.ShowState(ConsoleFailure(result, console.shownAddress, wait));
    if (!result.ok()) {
        return;
    }
    // The server took the password: kept or forgotten as the tick says.
    const QString password = Q(console.password);
    // The tick is read when the answer arrives, unlike the password, so a change made while
    // waiting counts.
    const bool tick = window.RememberTicked();
    // The vault hears only of changes: three good commands with the same password and tick reach
    // it once, and changing the tick before a fourth reaches it a second time.
    if (!console.confirmed || password != console.confirmedPassword ||
        tick != console.confirmedTick) {
        passwords_.Confirmed(PasswordPurpose::Console, Q(console.address), password, tick);
        console.confirmed = true;
        console.confirmedPassword = password;
        console.confirmedTick = tick;
    }
    if (!console.mapsAsked && console.link) {
        // Set before the answer is known, so a listing that fails is not repeated after every
        // command on this link.
        console.mapsAsked = true;
        console.link->Run(console.password, "maps *", true);
    }
}

void FillPlayersMenu(QMenu& menu, ConsoleHost& consoles, const GridRow& row,
                     const std::vector<Player>& players, int line) {
    const InterfaceTexts& t = Texts();
    QObject::connect(menu.addAction(t.sConsoleItem), &QAction::triggered, &menu,
                     [&consoles, row] { consoles.Open(row); });
    if (line < 0 || static_cast<std::size_t>(line) >= players.size()) {
        return;
    }
    const std::string name = players[static_cast<std::size_t>(line)].name;
    const ui::ShownText shown =
        ui::ShownText::Fill(t.sKickPlayer, {ui::ShownText::FromPlayerName(name)});
    // Row and name are captured by value, so the kick goes to the player the menu was opened on
    // even if the list is refreshed while it shows.
    QObject::connect(menu.addAction(shown.MenuText()), &QAction::triggered, &menu,
                     [&consoles, row, name] { consoles.Kick(row, name); });
}

void AttachConsoleMenu(ui::Tplrs& details, ConsoleHost& consoles, const DetailsRequest& request) {
    QTableWidget* grid = details.PSG();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The host and the request are captured by reference and must outlive the grid. The row and
    // players are read at each click, so the menu follows whichever server is shown then.
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid,
                     [grid, &consoles, &request](const QPoint& at) {
                         const GridRow row = request.Row();
                         if (Cell(row, GridColumn::Address).empty()) {
                             return;
                         }
                         QMenu menu(grid);
                         // The position is in the viewport's coordinates, as rowAt expects. The
                         // grid line serves directly as the index into Players(), so both must
                         // keep the same order.
                         FillPlayersMenu(menu, consoles, row, request.Players(),
                                         grid->rowAt(at.y()));
                         menu.exec(grid->viewport()->mapToGlobal(at));
                     });
}

}  // namespace vistral::app
