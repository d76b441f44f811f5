// The details request and the showing of its replies, with a recording window
// and a recording sender: what is sent where, in which order the window
// changes, and which replies it shows.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <QLabel>
#include <QStringList>
#include <QTableWidget>

#include "app/DetailsRequest.h"
#include "app/DetailsWindowView.h"
#include "app/Lang.h"
#include "ui/Pls.h"

namespace vistral::app {
namespace {

// Checks how a details request turns a grid row into a query and its replies into window content,
// with no network and no timer. Request hands its remaining work to a callback that only stores
// it; a test runs that work by hand to end the pause, then feeds replies in through Received and
// reads what the view was given. The recorder below notes window calls in a step list that the
// fixture's sender also writes to, so their relative order can be compared. Two tests use the real
// window instead, for text the recorder cannot show. The language is shared state, so tests that
// switch it put English back.
struct RecordingView : DetailsView {
    bool shown = false;
    QStringList steps;
    // Starts with a recognisable text, so a test can tell a caption left alone from one that was
    // set.
    QString caption = QStringLiteral("old caption");
    std::vector<DetailsRow> cells;
    DetailsSummary summary;
    bool partial = false;
    QString gameNote;

    bool IsShown() const override { return shown; }
    void ResetDisplay() override { steps << "reset"; }
    void ClearValues() override { steps << "clear"; }
    void SetServerCaption(const QString& name) override {
        steps << "caption";
        caption = name;
    }
    void ShowOverMain() override {
        // Showing also flips the flag IsShown reports, so after a menu request the view counts as
        // open for what follows.
        steps << "show";
        shown = true;
    }
    void Show(const std::vector<DetailsRow>& c, const DetailsSummary& s, bool p,
              const QString& note) override {
        // Only the latest content is kept, and it stays after a reset or clear. Whether anything
        // was shown at all must therefore be read from the steps, not from the cells.
        steps << "details";
        cells = c;
        summary = s;
        partial = p;
        gameNote = note;
    }
};

Endpoint At(const char* dotted, std::uint16_t port) {
    return Endpoint{inet_addr(dotted), port};
}

// The cells besides address and name are fixed, because expectations quote them: map and players
// in the tray hint, game and map in the summary's game line, and the version as it stands. Bots
// and password are left unset here.
GridRow Row(const std::string& address, const std::string& name = "Arena") {
    GridRow row;
    Cell(row, GridColumn::Address) = address;
    Cell(row, GridColumn::Game) = "Counter-Strike";
    Cell(row, GridColumn::Name) = name;
    Cell(row, GridColumn::Map) = "de_dust2";
    Cell(row, GridColumn::Players) = "12 / 16";
    Cell(row, GridColumn::Secure) = "1";
    Cell(row, GridColumn::Version) = "v1.1.2.5 Linux, Dedicated (Protocol v47)";
    return row;
}

struct Fixture {
    RecordingView view;
    std::vector<Endpoint> sent;
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<std::function<void()>> pending;
    QString hint;
    // Declared after the members its callbacks write to, so it is built last and destroyed first.
    // The callbacks hold this, so a fixture must not be copied or moved.
    DetailsRequest request{view,
                           {.send =
                                [this](const Endpoint& e) {
                                    view.steps << "send";
                                    sent.push_back(e);
                                },
                            .after =
                                [this](std::chrono::milliseconds ms, std::function<void()> rest) {
                                    pauses.push_back(ms);
                                    // The work is kept, not run, so a test can look at the state
                                    // during the pause and no real time passes.
                                    pending.push_back(std::move(rest));
                                },
                            .setTrayHint = [this](const ui::ShownText& h) { hint = h.Plain(); }}};

    // Expected texts such as the column titles and the tray hint are English, so the language is
    // set here whatever an earlier test left.
    Fixture() { SetEnglish(LanguageScope{}); }

    // The pause ends.
    void RunPending() {
        // Taken out of the member before running: a callback that asks for another pause then adds
        // to an empty list rather than growing the one being walked. The clear is needed because a
        // moved-from vector has no promised content.
        auto waiting = std::move(pending);
        pending.clear();
        for (auto& rest : waiting) {
            rest();
        }
    }
};

TEST(DetailsRequest, MenuItemPausesThenResetsSendsNamesShowsAndSetsTheHint) {
    Fixture f;
    f.request.Request(Row("127.0.0.2:27016"), DetailsRequest::Source::MenuItem);
    // The address counts as selected at once, while the pause is still running.
    EXPECT_EQ(f.request.SelectedAddress(), "127.0.0.2:27016");
    ASSERT_EQ(f.pauses, std::vector<std::chrono::milliseconds>{DetailsRequest::kPause});
    EXPECT_TRUE(f.sent.empty()) << "nothing goes out before the pause ends";
    EXPECT_TRUE(f.view.steps.isEmpty());

    f.RunPending();
    // The query leaves before the old values are cleared and the caption changes, and the window
    // comes to the front last.
    EXPECT_EQ(f.view.steps, (QStringList{"reset", "send", "clear", "caption", "show"}));
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0], At("127.0.0.2", 27016));
    EXPECT_EQ(f.view.caption, "Arena");
    EXPECT_EQ(f.hint, "Server: 127.0.0.2:27016\n\rMap:  de_dust2\n\rPlayers: 12 / 16");
}

TEST(DetailsRequest, GridClickActsOnlyWhileTheWindowIsShownAndNeitherShowsNorHints) {
    Fixture f;
    // The view is still hidden, so this click must leave no trace: no pause and no selected
    // address.
    f.request.Request(Row("127.0.0.2:27015"), DetailsRequest::Source::GridClick);
    EXPECT_TRUE(f.pauses.empty());
    EXPECT_EQ(f.request.SelectedAddress(), "");

    f.view.shown = true;
    f.request.Request(Row("127.0.0.3:27015", "Dust"), DetailsRequest::Source::GridClick);
    f.RunPending();
    // Same order as for the menu item but without the final show, as the window is already open.
    EXPECT_EQ(f.view.steps, (QStringList{"reset", "send", "clear", "caption"}));
    EXPECT_EQ(f.sent, std::vector<Endpoint>{At("127.0.0.3", 27015)});
    EXPECT_EQ(f.view.caption, "Dust");
    EXPECT_TRUE(f.hint.isEmpty());
}

struct BadAddressCase {
    const char* address;
    bool paused;  // an empty address stops before the pause
};

TEST(DetailsRequest, AnAddressThatCannotBeReadSendsNothingButStillResetsAndShows) {
    // In turn: no address, a letter inside the port, no port after the colon, a port above 65535,
    // port zero, and a space before the digits. A lenient number parser would let some of these
    // through, for example by reading 27 from 27x15.
    for (const BadAddressCase c : {BadAddressCase{"", false},
                                   {"127.0.0.2:27x15", true},
                                   {"127.0.0.2:", true},
                                   {"127.0.0.2:70000", true},
                                   {"127.0.0.2:0", true},
                                   {"127.0.0.2: 27015", true}}) {
        SCOPED_TRACE(c.address);
        Fixture f;
        f.request.Request(Row(c.address), DetailsRequest::Source::MenuItem);
        EXPECT_EQ(f.pauses.size(), c.paused ? 1u : 0u);
        f.RunPending();
        EXPECT_TRUE(f.sent.empty());
        EXPECT_EQ(f.view.caption, "old caption");
        // With an unreadable address the work after the pause skips send, clear and caption,
        // leaving reset and show. The empty address never gets as far as the pause, so even those
        // two are missing.
        const QStringList expected = c.paused ? QStringList{"reset", "show"} : QStringList{};
        EXPECT_EQ(f.view.steps, expected);
    }
}

TEST(DetailsRequest, ShowsTheRepliesOfTheServerNowShownOnlyEachOnce) {
    Fixture f;
    f.request.Request(Row("127.0.0.2:27015"), DetailsRequest::Source::MenuItem);
    f.RunPending();
    // A score below zero is included, so the sign has to survive into the grid.
    const std::vector<Player> players{{"alice", 3}, {"bob", -1}};
    const std::vector<Rule> rules{{"mp_friendlyfire", "1"}, {"mp_timelimit", "20"}};

    // A players reply from another server, e.g. the one shown before.
    f.request.Received(DetailsReply{At("127.0.0.9", 27015), players, std::nullopt});
    // Checked through the steps, since the cells would be empty before the first showing anyway.
    EXPECT_FALSE(f.view.steps.contains("details"));

    // Each reply twice, as a Source server answers every challenge.
    for (int i = 0; i < 2; ++i) {
        // The two kinds come in separate replies, the absent one being nullopt. An absent kind
        // must leave the stored one alone, and a repeated kind must replace it: appending would
        // give five rows instead of three.
        f.request.Received(DetailsReply{At("127.0.0.2", 27015), players, std::nullopt});
        f.request.Received(DetailsReply{At("127.0.0.2", 27015), std::nullopt, rules});
    }
    ASSERT_EQ(f.view.cells.size(), 3u);  // header and two rows
    EXPECT_EQ(f.view.cells[0][0], " Nick ");
    // Players and rules share rows by position only: the first player stands beside the first
    // rule, with no relation between them.
    EXPECT_EQ(f.view.cells[1], (DetailsRow{"alice", "3", "mp_friendlyfire", "1"}));
    EXPECT_EQ(f.view.cells[2], (DetailsRow{"bob", "-1", "mp_timelimit", "20"}));
    // The summary rewords rule values: mp_friendlyfire 1 becomes Yes and mp_timelimit 20 becomes
    // 20 min. The game and version lines below come from the grid row, not from the replies.
    EXPECT_EQ(f.view.summary.friendlyfire, "Yes");
    EXPECT_EQ(f.view.summary.limits, "20 min");
    EXPECT_EQ(f.view.summary.game, "Counter-Strike;  Map: de_dust2");
    EXPECT_EQ(f.view.summary.version, "v1.1.2.5 Linux, Dedicated (Protocol v47)");

    // A new request forgets the previous server's players and rules.
    f.request.Request(Row("127.0.0.4:27015"), DetailsRequest::Source::MenuItem);
    f.RunPending();
    f.request.Received(DetailsReply{At("127.0.0.4", 27015), std::nullopt,
                                    std::vector<Rule>{{"sv_gravity", "800"}}});
    // The header plus the longer of the two lists: no players and one rule make two rows, with the
    // player columns left blank.
    ASSERT_EQ(f.view.cells.size(), 2u);
    EXPECT_EQ(f.view.cells[1], (DetailsRow{"", "", "sv_gravity", "800"}));
    // And a late reply of the previous server is dropped.
    f.request.Received(DetailsReply{At("127.0.0.2", 27015), players, std::nullopt});
    EXPECT_EQ(f.view.cells[1], (DetailsRow{"", "", "sv_gravity", "800"}));
}

// A split reply that lost a part is shown for what came of it, and the window
// is told so until a whole reply of that kind replaces it or a new request
// begins.
TEST(DetailsRequest, TheWindowSaysSoWhileAReplyShownIsPartial) {
    const Endpoint server = At("127.0.0.2", 27015);
    const std::vector<Player> someOfThem{{"alice", 3}};
    const std::vector<Player> all{{"alice", 3}, {"bob", 1}};
    const std::vector<Rule> rules{{"mp_timelimit", "20"}};
    struct Step {
        bool players;  // else rules
        bool partial;
        // What the window should be told after this step: true while the latest players or the
        // latest rules are partial. In the last case, partial rules give true, whole players keep
        // it true, and whole rules end it.
        bool shownPartial;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"whole players, then whole rules", {{true, false, false}, {false, false, false}}},
        {"partial players", {{true, true, true}}},
        {"partial rules after whole players", {{true, false, false}, {false, true, true}}},
        {"partial players stay so beside whole rules", {{true, true, true}, {false, false, true}}},
        {"whole players replace partial ones", {{true, true, true}, {true, false, false}}},
        {"whole rules replace partial ones",
         {{false, true, true}, {true, false, true}, {false, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so no partial mark carries over from the one before.
        Fixture f;
        f.request.Request(Row("127.0.0.2:27015"), DetailsRequest::Source::MenuItem);
        f.RunPending();
        for (const Step& step : c.steps) {
            DetailsReply reply{server, std::nullopt, std::nullopt, step.partial};
            if (step.players) {
                // Alice comes first in both lists, so the check after the steps holds whether the
                // last players reply was whole or partial.
                reply.players = step.partial ? someOfThem : all;
            } else {
                reply.rules = rules;
            }
            f.request.Received(reply);
            EXPECT_EQ(f.view.partial, step.shownPartial);
        }
        // The players that came are shown, partial or not.
        EXPECT_EQ(f.view.cells[1][0], "alice");
    }

    // A new request starts whole.
    Fixture f;
    f.request.Request(Row("127.0.0.2:27015"), DetailsRequest::Source::MenuItem);
    f.RunPending();
    f.request.Received(DetailsReply{server, someOfThem, std::nullopt, true});
    ASSERT_TRUE(f.view.partial);
    // The same address again, so it is the new request and not a change of server that must drop
    // the mark. The reply that follows carries only rules; a mark left on the earlier players
    // would still show as partial.
    f.request.Request(Row("127.0.0.2:27015"), DetailsRequest::Source::MenuItem);
    f.RunPending();
    f.request.Received(DetailsReply{server, std::nullopt, rules, false});
    EXPECT_FALSE(f.view.partial);
}

// The real window: a partial reply puts the note of the language in force
// before its caption, over the players that came; a whole one takes it away.
TEST(DetailsRequest, ThePartialNoteReachesTheRealWindowInEitherLanguage) {
    struct Case {
        bool russian;
        QString partialTitle;
        QString wholeTitle;
    };
    for (const Case& c : {Case{false, QStringLiteral("Reply incomplete — Server info: Arena"),
                               QStringLiteral("Server info: Arena")},
                          Case{true, QStringLiteral("Ответ неполный — Сервер инфо: Arena"),
                               QStringLiteral("Сервер инфо: Arena")}}) {
        ui::Tplrs window;
        QWidget main;
        if (c.russian) {
            SetRussian(LanguageScope{});
        } else {
            SetEnglish(LanguageScope{});
        }
        // The view is told the language through its own callback, besides the texts switched
        // above, so the two must agree in each case.
        DetailsWindowView view(window, main, [&] { return c.russian; });
        std::vector<std::function<void()>> pending;
        DetailsRequest request(
            view, {.send = [](const Endpoint&) {},
                   .after = [&](std::chrono::milliseconds,
                                std::function<void()> rest) { pending.push_back(std::move(rest)); },
                   .setTrayHint = [](const ui::ShownText&) {}});
        request.Request(Row("127.0.0.2:27015"), DetailsRequest::Source::MenuItem);
        for (auto& rest : pending) {
            rest();
        }
        const Endpoint server = At("127.0.0.2", 27015);
        request.Received(
            DetailsReply{server, std::vector<Player>{{"alice", 3}}, std::nullopt, true});
        EXPECT_EQ(window.windowTitle(), c.partialTitle);
        ASSERT_GE(window.PSG()->rowCount(), 1);
        // Row 0 is the first player here, as the real table keeps its titles outside its rows; in
        // the recording view the titles take up row 0.
        EXPECT_EQ(window.PSG()->item(0, 0)->text(), "alice");
        request.Received(DetailsReply{server, std::vector<Player>{{"alice", 3}, {"bob", 1}},
                                      std::nullopt, false});
        EXPECT_EQ(window.windowTitle(), c.wholeTitle);
        window.close();
    }
    SetEnglish(LanguageScope{});
}

// Counting bots apart, the summary's game line tells the server's bots where
// its reply counted them, in the language in force; the tick's change shows on
// the replies already shown. Without it the summary is as it was.
TEST(DetailsRequest, TheSummaryTellsTheBotsOnlyWhileTheyAreCountedApart) {
    struct Case {
        const char* bots;
        bool russian;
        QString note;  // with the tick
    };
    const Case cases[] = {
        {"4", false, QStringLiteral(";  Bots: 4")},
        {"4", true, QStringLiteral(";  Ботов: 4")},
        {"0", false, QStringLiteral(";  Bots: 0")},
        {"", false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bots);
        Fixture f;
        if (c.russian) {
            // Must come after the fixture, whose constructor sets English.
            SetRussian(LanguageScope{});
        }
        bool apart = false;
        // A request of its own in place of the fixture's, which has no countBotsApart. It still
        // shares the fixture's view and pending list, so RunPending works for it.
        DetailsRequest request(
            f.view,
            {.send = [](const Endpoint&) {},
             .after = [&](std::chrono::milliseconds,
                          std::function<void()> rest) { f.pending.push_back(std::move(rest)); },
             .setTrayHint = [](const ui::ShownText&) {},
             .countBotsApart = [&] { return apart; }});
        GridRow row = Row("127.0.0.2:27015");
        Cell(row, GridColumn::Password) = "0";
        // An empty cell means the bots were not counted and gives no note, whereas a counted zero
        // is told as 0.
        Cell(row, GridColumn::Bots) = c.bots;
        request.Request(row, DetailsRequest::Source::MenuItem);
        f.RunPending();
        apart = true;
        // There is nothing to show again before a reply has come, even with the tick on.
        request.Reshow();
        EXPECT_FALSE(f.view.steps.contains("details")) << "no reply, nothing shown";
        apart = false;
        request.Received(DetailsReply{At("127.0.0.2", 27015), std::vector<Player>{{"bot", 0}},
                                      std::nullopt, false});
        EXPECT_EQ(f.view.gameNote, QString());
        apart = true;
        // The tick is read through the callback when content is shown, so changing it alters
        // nothing on display until Reshow runs.
        request.Reshow();
        EXPECT_EQ(f.view.gameNote, c.note);
        EXPECT_EQ(f.view.summary.game, "Counter-Strike;  Map: de_dust2") << "the server's part";
        EXPECT_EQ(f.view.cells.at(1)[0], "bot");
        SetEnglish(LanguageScope{});
    }
}

// The real window puts the note after the game line as the server sent it.
TEST(DetailsRequest, TheBotsNoteFollowsTheGameLineInTheRealWindow) {
    ui::Tplrs window;
    // "Игра" in Windows-1251: the server's bytes and the note keep their own encodings.
    const DetailsSummary summary{.game = "\xC8\xE3\xF0\xE0",
                                 .limits = {},
                                 .friendlyfire = {},
                                 .addons = {},
                                 .anticheat = {},
                                 .version = {}};
    window.ShowDetails(DetailsGridCells({}, {}, {"Nick", "Kills", "Rule", "Value"}), summary,
                       QStringLiteral(";  Ботов: 3"));
    EXPECT_EQ(window.ValueLabel(0)->text(), QStringLiteral("Игра;  Ботов: 3"));
    // Leaving out the note must also remove the one from the previous call, so the label has to be
    // rebuilt from the summary and not added to.
    window.ShowDetails(DetailsGridCells({}, {}, {"Nick", "Kills", "Rule", "Value"}), summary);
    EXPECT_EQ(window.ValueLabel(0)->text(), QStringLiteral("Игра"));
}

// A host name is looked up from the request on, without waiting: the answer that
// has come when the pause ends is taken, and a name still unknown sends nothing.
TEST(DetailsRequest, AHostNameIsLookedUpDuringThePauseAndNeverWaitedFor) {
    struct Case {
        const char* answer;  // what the look-up knows when the pause ends
        std::vector<Endpoint> sent;
    };
    for (const Case& c : {Case{"127.0.0.7", {At("127.0.0.7", 27016)}}, Case{"", {}}}) {
        SCOPED_TRACE(c.answer);
        Fixture f;
        std::vector<std::string> asked;
        // Empty while the request is made, which stands for a name not yet known; the test fills
        // it in before ending the pause.
        std::string known;
        DetailsRequest request(
            f.view,
            {.send = [&](const Endpoint& e) { f.sent.push_back(e); },
             .after = [&](std::chrono::milliseconds,
                          std::function<void()> rest) { f.pending.push_back(std::move(rest)); },
             .setTrayHint = [](const ui::ShownText&) {},
             .lookUp =
                 [&](std::string_view host) {
                     // Copied into a string, because the view of the host need not stay valid
                     // after the call.
                     asked.emplace_back(host);
                     return known;
                 }});
        request.Request(Row("watched.lan:27016"), DetailsRequest::Source::MenuItem);
        EXPECT_EQ(asked, std::vector<std::string>{"watched.lan"}) << "asked before the pause";
        known = c.answer;
        f.RunPending();
        EXPECT_EQ(f.sent, c.sent);
        // One question at the request and one when the pause ends; an empty second answer leads to
        // no further try.
        EXPECT_EQ(asked.size(), 2u);
    }
}

}  // namespace
}  // namespace vistral::app
