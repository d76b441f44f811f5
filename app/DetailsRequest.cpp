/*
 * Turns a chosen grid row into a details request, and the replies into what the window shows.
 * Request notes the address, starts the name look-up and, after a pause, hands over to Continue,
 * which clears the old display, sends the datagrams and sets the caption. Received takes players
 * and rules in whichever order they arrive and draws them through ShowDetails; Reshow draws again
 * from what is kept. The endpoint in server_ ties the two halves together, since a reply counts
 * only when it comes from there.
 */
#include "app/DetailsRequest.h"

#include "app/Lang.h"
#include "query/StringWork.h"
#include "scan/RowRules.h"
#include "ui/ServerGridModel.h"

namespace vistral::app {

// The row's cells are shown as the grid shows them, a huge watch-list entry cut.
using ui::ShownText;

std::optional<Endpoint> DetailsServerOf(const std::string& address, const HostResolver& resolve) {
    const std::string host = ExtractField(address, 1, ':');
    const std::string port = ExtractField(address, 2, ':');
    // At most five digits get past this test, so std::stoi below can neither throw nor overflow:
    // "99999" is converted and then refused by the range, while "123456" already stops here.
    if (host.empty() || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int number = std::stoi(port);
    if (number < 1 || number > 65535) {
        return std::nullopt;
    }
    const auto resolved = ParseOrResolve(host, resolve);
    if (!resolved) {
        return std::nullopt;
    }
    return Endpoint{*resolved, static_cast<std::uint16_t>(number)};
}

DetailsRequest::DetailsRequest(DetailsView& view, Hooks hooks)
    : view_(view), hooks_(std::move(hooks)) {}

void DetailsRequest::Request(const GridRow& row, Source source) {
    if (source == Source::GridClick && !view_.IsShown()) {
        return;
    }
    const std::string& address = Cell(row, GridColumn::Address);
    selectedAddress_ = address;
    if (address.empty()) {
        return;
    }
    // A name's look-up runs during the pause; the window never waits for it.
    hooks_.lookUp(ExtractField(address, 1, ':'));
    // The row goes into the callback as a copy, since the caller's reference need not be valid
    // once the pause is over.
    hooks_.after(kPause, [this, row, source] { Continue(row, source); });
}

void DetailsRequest::Continue(const GridRow& row, Source source) {
    const std::optional<Endpoint> server =
        DetailsServerOf(Cell(row, GridColumn::Address), hooks_.lookUp);
    // The previous server's display goes before anything is sent, so that no
    // reply to this request can be wiped.
    players_.clear();
    rulesReady_ = false;
    rules_.clear();
    playersPartial_ = false;
    rulesPartial_ = false;
    shown_ = false;
    view_.ResetDisplay();
    if (server) {
        server_ = server;
        // Kept because ShowDetails runs later, when replies arrive, and takes the game, map and
        // bot count from this row.
        row_ = row;
        hooks_.send(*server);
        view_.ClearValues();
        view_.SetServerCaption(ShownText::FromCell(Cell(row, GridColumn::Name)).Plain());
        if (hooks_.chosen) {
            hooks_.chosen(Cell(row, GridColumn::Address));
        }
    }
    // This stands outside the test above: the menu item opens the window even when the address
    // could not be read, and it then shows the emptied display.
    if (source == Source::MenuItem) {
        view_.ShowOverMain();
        const InterfaceTexts& t = Texts();
        hooks_.setTrayHint(ShownText::Fill(t.sServerLabel + QStringLiteral("%1\n\r") + t.sMapLabel +
                                               QStringLiteral("%2\n\r") + t.sPlayersLabel +
                                               QStringLiteral("%3"),
                                           {ShownText::FromCell(Cell(row, GridColumn::Address)),
                                            ShownText::FromCell(Cell(row, GridColumn::Map)),
                                            ShownText::FromCell(Cell(row, GridColumn::Players))}));
    }
}

void DetailsRequest::Received(const DetailsReply& reply) {
    if (!server_ || reply.server != *server_) {
        return;  // a reply for a server the window no longer shows
    }
    // A whole reply that comes after a partial one of its kind replaces it.
    if (reply.players) {
        players_ = *reply.players;
        playersPartial_ = reply.partial;
    }
    if (reply.rules) {
        rules_ = *reply.rules;
        rulesReady_ = true;
        rulesPartial_ = reply.partial;
    }
    ShowDetails();
}

void DetailsRequest::Reshow() {
    if (shown_) {
        ShowDetails();
    }
}

void DetailsRequest::ShowDetails() {
    const InterfaceTexts& t = Texts();
    const DetailsHeaders headers{t.sColNick.toStdString(), t.sColKills.toStdString(),
                                 t.sColRule.toStdString(), t.sColValue.toStdString()};
    static const std::vector<Rule> kNoRules;
    // Players may arrive before the rules; until a rules reply has come, the table and the summary
    // are built from an empty list.
    const std::vector<Rule>& rules = rulesReady_ ? rules_ : kNoRules;
    const SelectedServer server{Cell(row_, GridColumn::Game), Cell(row_, GridColumn::Map),
                                Cell(row_, GridColumn::Secure), Cell(row_, GridColumn::Version)};
    QString gameNote;
    if (hooks_.countBotsApart && hooks_.countBotsApart()) {
        // The test is for a count being there, not for its value, so a server that counted 0 bots
        // still gets the note.
        if (const auto counts = CountsOf(row_); counts && counts->bots) {
            gameNote = t.sDetailsBots.arg(*counts->bots);
        }
    }
    view_.Show(DetailsGridCells(players_, rules, headers), SummarizeDetails(rules, server),
               playersPartial_ || (rulesReady_ && rulesPartial_), gameNote);
    shown_ = true;
}

}  // namespace vistral::app
