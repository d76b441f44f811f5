// The details window: its grid, its summary strip and the width that follows
// the grid's columns.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Lang.h"
#include "query/Details.h"
#include "ui/FormParts.h"
#include "ui/MyAbout.h"
#include "ui/Pls.h"
#include "ui/SettHL.h"
#include "ui/setthl2.h"
#include "ui/setts.h"

namespace vistral::ui {
namespace {

// The blue-grey the tests expect behind the grid and the summary strip. It is written out here as
// its own value, so a change of the window's colour has to be made here as well.
const QColor kFace(0xE0, 0xE2, 0xEB);

// One set of column widths, left to right, and the window width that must follow from them. The
// rule is tested with these both as a plain function and on a real window.
struct WidthCase {
    const char* what;
    std::array<int, 4> columns;
    int width;
};

// The expected widths are the four columns, one pixel of grid line for each, and 29 more. The
// design widths add up to 144 + 49 + 128 + 75 = 396, then 396 + 4 + 29 = 429. With the columns
// dragged shut only 4 + 29 = 33 is left.
const std::vector<WidthCase> kWidthCases{
    {"design widths", {144, 49, 128, 75}, 429},
    {"column 2 widened by 40", {144, 49, 168, 75}, 469},
    {"column 0 narrowed by 100", {44, 49, 128, 75}, 329},
    {"columns dragged shut", {0, 0, 0, 0}, 33},
};

TEST(DetailsWidthRule, EachColumnAndItsGridLinePlusTwentyNine) {
    for (const auto& c : kWidthCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetailsWindowWidth(c.columns), c.width);
    }
}

TEST(DetailsWidthRule, WindowTakesTheWidthOfItsColumnsAndKeepsItsHeight) {
    for (const auto& c : kWidthCases) {
        SCOPED_TRACE(c.what);
        Tplrs window;
        // The height is moved off the design's 422 first, so a rule that put back the design
        // height would be caught by the last check.
        window.resize(window.width(), 377);
        for (int i = 0; i < 4; ++i) {
            window.PSG()->setColumnWidth(i, c.columns[static_cast<std::size_t>(i)]);
        }
        window.ApplyWidthRule();
        EXPECT_EQ(window.width(), c.width);
        // The minimum and maximum are both set to the computed width, which is what stops the user
        // from dragging the window wider or narrower.
        EXPECT_EQ(window.minimumWidth(), c.width);
        EXPECT_EQ(window.maximumWidth(), c.width);
        EXPECT_EQ(window.height(), 377);
    }
}

TEST(DetailsWidthRule, UserCanChangeOnlyTheHeight) {
    Tplrs window;
    window.ApplyWidthRule();
    window.resize(600, 300);
    // QWidget::resize keeps the size within the minimum and maximum, so the asked width of 600,
    // and later 200, ends as 429 while the height goes through as asked.
    EXPECT_EQ(window.size(), QSize(429, 300));
    window.resize(200, 500);
    EXPECT_EQ(window.size(), QSize(429, 500));
}

TEST(DetailsWidthRule, WideningColumnTwoBy40WidensTheWindowTo469) {
    Tplrs window;
    window.ApplyWidthRule();
    ASSERT_EQ(window.width(), 429);
    // A changed column does not need to change the window by itself. The width is computed from
    // the columns again when ApplyWidthRule is called: 144 + 49 + 168 + 75 + 4 + 29 = 469.
    window.PSG()->setColumnWidth(2, window.PSG()->columnWidth(2) + 40);
    EXPECT_EQ(window.ColumnWidths(), (std::array<int, 4>{144, 49, 168, 75}));
    window.ApplyWidthRule();
    EXPECT_EQ(window.width(), 469);
}

TEST(DetailsWindow, DesignSizeIsSizeable) {
    const Tplrs window;
    // This is the size straight from the constructor. It is one pixel wider than the width rule
    // gives for the same columns, 429, because neither FormCreate nor ApplyWidthRule has run yet.
    EXPECT_EQ(window.size(), QSize(430, 422));
    EXPECT_LT(window.minimumHeight(), window.maximumHeight());
}

TEST(DetailsGrid, FourColumnsOfDesignWidthUnderAHeaderRowWithOneEmptyRow) {
    const Tplrs window;
    const QTableWidget* grid = window.PSG();
    EXPECT_EQ(grid->objectName(), QStringLiteral("PSG"));
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(window.ColumnWidths(), (std::array<int, 4>{144, 49, 128, 75}));
    EXPECT_EQ(grid->rowCount(), 1);
    for (int c = 0; c < 4; ++c) {
        // A QTableWidget column without a header item reports its number, such as 1 for the first.
        // An empty text therefore means that the window set empty header texts itself.
        EXPECT_TRUE(grid->model()->headerData(c, Qt::Horizontal).toString().isEmpty()) << c;
        // The empty row holds no items at all, not items with empty text, so code that reads the
        // grid has to expect null from item().
        EXPECT_EQ(grid->item(0, c), nullptr) << c;
    }
    EXPECT_EQ(grid->horizontalHeader()->height(), 18);
    EXPECT_EQ(grid->rowHeight(0), 15);
    // Rows added later take the default section size, so checking the first row's height alone
    // would not cover the rows of a long reply.
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 15);
}

TEST(DetailsGrid, LooksAndBehavesAsDesigned) {
    const Tplrs window;
    const QTableWidget* grid = window.PSG();
    EXPECT_EQ(grid->palette().color(QPalette::Base), kFace);
    EXPECT_EQ(grid->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(grid->font().families().value(0), QStringLiteral("Arial"));
    EXPECT_EQ(grid->font().pixelSize(), 11);
    EXPECT_TRUE(grid->showGrid());
    // The window is not shown here, and isVisible would be false for any of its children.
    // isVisibleTo asks whether the row header would show once the window does.
    EXPECT_FALSE(grid->verticalHeader()->isVisibleTo(&window));  // no fixed column
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(2), QHeaderView::Interactive);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    // The window's width follows its columns, so sideways scrolling is switched off, while the
    // vertical bar must stay possible for servers with many rules.
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(grid->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(DetailsSummary, StripOf111PixelsAtTheBottomUnderTheGridAtAnyHeight) {
    for (const int height : {422, 300, 640}) {
        SCOPED_TRACE(height);
        Tplrs window;
        window.show();  // a hidden window is laid out when it is shown
        window.resize(window.width(), height);
        const QFrame* panel = window.Panel1();
        EXPECT_EQ(panel->objectName(), QStringLiteral("Panel1"));
        // The strip is tied to the bottom edge and the grid takes the rest. At a height of 422 the
        // strip starts at 311 and the grid is 311 high, with no gap or overlap between them.
        EXPECT_EQ(panel->geometry(), QRect(0, height - 111, window.width(), 111));
        EXPECT_EQ(window.PSG()->geometry(), QRect(0, 0, window.width(), height - 111));
        EXPECT_EQ(panel->palette().color(QPalette::Window), kFace);
        EXPECT_EQ(panel->font(), window.PSG()->font());
        EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
    }
}

TEST(DetailsSummary, SixLinesSixteenPixelsApartCaptionsEndAt88ValuesStartAt96) {
    const Tplrs window;
    // The tops follow 11 + 16 * line, from 11 for the first line to 91 for the sixth.
    const std::array<int, 6> tops{11, 27, 43, 59, 75, 91};
    for (int line = 0; line < 6; ++line) {
        SCOPED_TRACE(line);
        const QLabel* caption = window.CaptionLabel(line);
        const QLabel* value = window.ValueLabel(line);
        EXPECT_EQ(caption->objectName(), QStringLiteral("Label%1").arg(line + 1));
        EXPECT_EQ(value->objectName(), QStringLiteral("Label%1").arg(line + 7));
        EXPECT_EQ(caption->parentWidget(), window.Panel1());
        EXPECT_EQ(value->parentWidget(), window.Panel1());
        EXPECT_EQ(caption->y(), tops[static_cast<std::size_t>(line)]);
        EXPECT_EQ(value->y(), tops[static_cast<std::size_t>(line)]);
        // The right edge is checked and not the left, since the captions are aligned right and may
        // differ in width. With the values starting at 96, a gap of 8 pixels stays between the
        // two.
        EXPECT_EQ(caption->x() + caption->width(), 88);
        EXPECT_TRUE(caption->alignment().testFlag(Qt::AlignRight));
        EXPECT_EQ(value->x(), 96);
        EXPECT_TRUE(value->text().isEmpty());
    }
}

// A long value is cut at the window's edge, not earlier.
TEST(DetailsSummary, ValuesReachTheWindowsEdgeAfterTheWidthChanges) {
    Tplrs window;
    window.show();
    // Column 0 grows by 100 from its 144, so the rule makes the window 529 wide. The value labels
    // then have to end between 521 and 529.
    window.PSG()->setColumnWidth(0, 244);
    window.ApplyWidthRule();
    for (int line = 0; line < 6; ++line) {
        const QLabel* value = window.ValueLabel(line);
        EXPECT_GE(value->x() + value->width(), window.width() - 8) << line;
        EXPECT_LE(value->x() + value->width(), window.width()) << line;
    }
}

// --- Showing one server's details -------------------------------------------

const DetailsHeaders kHeaders{"Nick", "Kills", "Rule", "Value"};

using Texts4 = std::array<QString, 4>;

// Reads a missing item as empty text, so a cell that was never filled and one filled with an empty
// string compare equal in the tests below.
QString CellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Takes the header through the model, as the titles are not a row of the grid: row 0 is already
// the first player and rule.
Texts4 HeaderOf(const QTableWidget* grid) {
    Texts4 header;
    for (int c = 0; c < 4; ++c) {
        header[static_cast<std::size_t>(c)] =
            grid->model()->headerData(c, Qt::Horizontal).toString();
    }
    return header;
}

// Copies the whole grid below the header, including the blank row an empty grid keeps, so a
// comparison also fails on leftover or missing rows.
std::vector<Texts4> RowsOf(const QTableWidget* grid) {
    std::vector<Texts4> rows(static_cast<std::size_t>(grid->rowCount()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < 4; ++c) {
            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = CellText(grid, r, c);
        }
    }
    return rows;
}

std::array<QString, 6> ValuesOf(const Tplrs& window) {
    std::array<QString, 6> values;
    for (int line = 0; line < 6; ++line) {
        values[static_cast<std::size_t>(line)] = window.ValueLabel(line)->text();
    }
    return values;
}

// One text for each summary line from top to bottom. The trailing "; " in two of them is part of
// the value and has to reach its label unchanged.
const DetailsSummary kSummary{"Counter-Strike;  Map: de_dust2",
                              "20 min (05:12 left)",
                              "Yes",
                              "AMXX v1.8.2; ",
                              "CDeath v1.2; ",
                              "47/1.1.2.7"};

// Takes the path of a real reply: DetailsGridCells lays players, rules and header titles out as
// cells, and ShowDetails puts these and the summary into the window. Tests that care about the
// grid alone can leave the summary at its default.
void Show(Tplrs& window, const std::vector<Player>& players, const std::vector<Rule>& rules,
          const DetailsSummary& summary = kSummary) {
    window.ShowDetails(DetailsGridCells(players, rules, kHeaders), summary);
}

// Players and rules as they are handed in, and the grid rows expected from them: name, frags,
// rule, value.
struct LayoutCase {
    const char* what;
    std::vector<Player> players;
    std::vector<Rule> rules;
    std::vector<Texts4> rows;
};

// Shared by the layout and replacement tests. The grid gets as many rows as the longer of the two
// lists, with the shorter side padded by empty cells: three players and one rule give three rows.
// With both lists empty one blank row remains.
const std::vector<LayoutCase>& LayoutCases() {
    static const std::vector<LayoutCase> cases{
        {"more players than rules",
         {{"Anna", 12}, {"bob", -1}, {"Carl", 300}},
         {{"mp_timelimit", "20"}},
         {{"Anna", "12", "mp_timelimit", "20"}, {"bob", "-1", "", ""}, {"Carl", "300", "", ""}}},
        {"more rules than players",
         {{"Anna", 0}},
         {{"mp_timelimit", "20"}, {"mp_friendlyfire", "1"}, {"sv_gravity", "800"}},
         {{"Anna", "0", "mp_timelimit", "20"},
          {"", "", "mp_friendlyfire", "1"},
          {"", "", "sv_gravity", "800"}}},
        {"nobody and no rules", {}, {}, {{"", "", "", ""}}},
        // A name converted to Windows-1251 bytes shows in Cyrillic; UTF-8 as it is.
        {"server texts in both encodings",
         {{"\xCF\xF0\xE8", 5}},
         {{"hostname", "\xD0\x9C\xD0\xB8\xD1\x80"}},
         {{QStringLiteral("При"), "5", "hostname", QStringLiteral("Мир")}}},
    };
    return cases;
}

TEST(DetailsShow, PlayersWithFragsBesideTheRulesUnderTheHeaderRow) {
    for (const auto& c : LayoutCases()) {
        SCOPED_TRACE(c.what);
        Tplrs window;
        window.FormCreate();
        Show(window, c.players, c.rules);
        EXPECT_EQ(HeaderOf(window.PSG()), (Texts4{"Nick", "Kills", "Rule", "Value"}));
        EXPECT_EQ(RowsOf(window.PSG()), c.rows);
        EXPECT_EQ(ValuesOf(window),
                  (std::array<QString, 6>{"Counter-Strike;  Map: de_dust2", "20 min (05:12 left)",
                                          "Yes", "AMXX v1.8.2; ", "CDeath v1.2; ", "47/1.1.2.7"}));
    }
}

// A Source server answers each challenge: the same reply arrives several times,
// and every other layout may follow any other.
// A players reply as any host may send it, through the decoder into the
// window: every player shows with his frags, control and direction characters
// show as visible marks in the order they were sent, and a name that would
// show nothing shows a placeholder. Rules and summary values likewise.
TEST(DetailsShow, ServerTextsShowEveryPlayerAndEveryHiddenCharacter) {
    // The frags number the records 1 to 8, so a player can still be recognised after his name has
    // been changed for display. Records 6 and 7, two zero-width spaces and an empty name, are the
    // ones with nothing to see.
    const std::pair<std::string, std::int32_t> records[] = {
        {"a\ttab", 1},
        {"b\x1B[31mesc", 2},
        {"c\nline", 3},
        {"d\u202E"
         "exe.lave",
         4},
        {"e\u2066x\u2069", 5},
        {"\u200B\u200B", 6},
        {"", 7},
        {"zed", 8},
    };
    // The "D" stands in a literal of its own because it is also a hex digit and would be taken
    // into the \xFF escape before it. The length of 5 covers the four FF bytes and the letter.
    std::string reply(
        "\xFF\xFF\xFF\xFF"
        "D",
        5);
    // The player count is a single byte, here 8, and has to match the number of records that
    // follow.
    reply += static_cast<char>(std::size(records));
    for (const auto& [name, frags] : records) {
        reply += '\0';  // index
        reply += name;
        reply += '\0';
        for (int i = 0; i < 4; ++i) {
            // The four bytes go out lowest first, so 8 frags become 08 00 00 00. The cast to
            // unsigned makes the shift well defined for negative numbers too.
            reply += static_cast<char>((static_cast<std::uint32_t>(frags) >> (8 * i)) & 0xFF);
        }
        // The explicit length is needed because the bytes begin with zeros, and a plain C string
        // would end at the first one, leaving the record four bytes short.
        reply += std::string("\0\0\x48\x42", 4);  // connected time
    }
    Tplrs window;
    window.FormCreate();
    Show(window, DecodePlayers(reply),
         {{"hostname",
           "\u202E"
           "exe.lave"}},
         DetailsSummary{"Half-Life;  Map: \u202E"
                        "exe.lave",
                        "", "", "", "", ""});

    std::vector<std::pair<QString, QString>> players;
    for (const Texts4& row : RowsOf(window.PSG())) {
        players.emplace_back(row[0], row[1]);
    }
    // Both lists are compared sorted, so this test does not fix the order in which the grid lists
    // the players. The placeholder sorts behind the Latin letters, which puts records 6 and 7
    // last.
    std::sort(players.begin(), players.end());
    // One mark stands for one hidden character and the rest of the text stays: of the escape
    // sequence in record 2 only the escape character is replaced, and "[31m" is still readable.
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("a\uFFFDtab"), "1"},     {QStringLiteral("b\uFFFD[31mesc"), "2"},
        {QStringLiteral("c\uFFFDline"), "3"},    {QStringLiteral("d\uFFFDexe.lave"), "4"},
        {QStringLiteral("e\uFFFDx\uFFFD"), "5"}, {QStringLiteral("zed"), "8"},
        {QStringLiteral("\u2205"), "6"},         {QStringLiteral("\u2205"), "7"},
    };
    EXPECT_EQ(players, expected);
    EXPECT_EQ(CellText(window.PSG(), 0, 3), QStringLiteral("\uFFFDexe.lave"));
    EXPECT_EQ(window.ValueLabel(0)->text(), QStringLiteral("Half-Life;  Map: \uFFFDexe.lave"));
}

// Runs all ordered pairs of the layouts, a layout followed by itself included. Going from three
// rows to the empty case shows that rows are removed, and the way back that they are added.
TEST(DetailsShow, EachShowingReplacesTheLastSoEveryPlayerAndRuleIsShownOnce) {
    const auto& cases = LayoutCases();
    for (const auto& first : cases) {
        for (const auto& second : cases) {
            SCOPED_TRACE(std::string(first.what) + ", then " + second.what);
            Tplrs window;
            Show(window, first.players, first.rules);
            Show(window, second.players, second.rules);
            // The second layout is shown twice, as when the same reply comes again. If rows were
            // appended and not replaced, they would appear double here.
            Show(window, second.players, second.rules);
            EXPECT_EQ(RowsOf(window.PSG()), second.rows);
        }
    }
}

TEST(DetailsShow, ReplacingTheValueLabelsLeavesNoTextOfTheLastServer) {
    Tplrs window;
    Show(window, {{"Anna", 1}}, {}, kSummary);
    // The player stays the same and five of the six values are now empty, so an empty value has to
    // clear its label and not be skipped.
    Show(window, {{"Anna", 1}}, {},
         DetailsSummary{"Half-Life;  Map: crossfire", "", "", "", "", ""});
    EXPECT_EQ(ValuesOf(window),
              (std::array<QString, 6>{"Half-Life;  Map: crossfire", "", "", "", "", ""}));
}

TEST(DetailsReset, LeavesTheHeaderRowOverOneEmptyRowAndTheLabelsToTheirOwnStep) {
    Tplrs window;
    // Three players from the first layout beside three rules from the second fill all the cells of
    // three rows, so anything the reset leaves behind would show.
    Show(window, LayoutCases()[0].players, LayoutCases()[1].rules);
    window.PSG()->verticalScrollBar()->setValue(window.PSG()->verticalScrollBar()->maximum());

    // ResetDisplay empties the rows but keeps the header titles and the summary. The labels are
    // cleared by EmptyValueLabels, so a caller that wants a blank window has to call both.
    window.ResetDisplay();
    EXPECT_EQ(RowsOf(window.PSG()), (std::vector<Texts4>{{"", "", "", ""}}));
    EXPECT_EQ(HeaderOf(window.PSG()), (Texts4{"Nick", "Kills", "Rule", "Value"}));
    EXPECT_EQ(window.ValueLabel(0)->text(), "Counter-Strike;  Map: de_dust2");

    window.EmptyValueLabels();
    EXPECT_EQ(ValuesOf(window), (std::array<QString, 6>{}));
    EXPECT_EQ(window.PSG()->rowCount(), 1);

    // The next reply fills the grid anew.
    Show(window, {{"Dora", 7}}, {});
    EXPECT_EQ(RowsOf(window.PSG()), (std::vector<Texts4>{{"Dora", "7", "", ""}}));
}

// A reply that came incomplete is noted before the caption; the note goes with
// the next request's reset or an empty note, and a language switch in between
// neither doubles it nor keeps the old caption.
TEST(DetailsCaptionNote, StandsBeforeTheCaptionUntilTakenAway) {
    // The note brings its own dash and trailing space, and the window puts it straight before the
    // caption.
    const QString note = QStringLiteral("Reply incomplete — ");
    Tplrs window;
    window.SetServerCaption(false, QStringLiteral("Dust Arena"));
    window.SetCaptionNote(note);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Reply incomplete — Server info: Dust Arena"));
    window.SetCaptionNote(note);  // each reply of the request says it again
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Reply incomplete — Server info: Dust Arena"));
    window.SetCaptionNote(QString());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Server info: Dust Arena"));

    window.SetCaptionNote(note);
    // Setting the title directly wipes out the note as well. The next SetCaptionNote must take the
    // title as it now stands for the caption, and not put back the one it knew before.
    window.setWindowTitle(QStringLiteral("Сервер инфо:"));  // as the language switch sets it
    window.SetCaptionNote(QStringLiteral("Ответ неполный — "));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ответ неполный — Сервер инфо:"));
    // The flag chooses the Russian caption. A new server name replaces the caption behind the
    // note, and the note itself stays.
    window.SetServerCaption(true, QStringLiteral("Дом"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ответ неполный — Сервер инфо: Дом"));

    // The reset takes the note away and leaves the caption. The next caption must then come
    // without a note, which shows that the note was forgotten and not just hidden.
    window.ResetDisplay();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Сервер инфо: Дом"));
    window.SetServerCaption(false, QStringLiteral("Aztec"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Server info: Aztec"));
}

// --- The window's rules -----------------------------------------------------

void Release(QWidget* over, Qt::MouseButton button) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)),
                        button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(over, &release);
}

TEST(DetailsWidthRule, AButtonReleasedOverTheGridOrItsHeaderAppliesTheColumnsWidth) {
    struct Case {
        const char* what;
        // A function and not a widget pointer, because each case builds its own window and the
        // widget to click exists only after that. For the grid and its header the viewport is
        // returned, since that is the widget which gets the mouse events there.
        QWidget* (*over)(const Tplrs&);
        Qt::MouseButton button;
    };
    const std::vector<Case> cases{
        {"header, left button",
         [](const Tplrs& w) -> QWidget* { return w.PSG()->horizontalHeader()->viewport(); },
         Qt::LeftButton},
        {"rows, right button", [](const Tplrs& w) -> QWidget* { return w.PSG()->viewport(); },
         Qt::RightButton},
        {"scroll bar", [](const Tplrs& w) -> QWidget* { return w.PSG()->verticalScrollBar(); },
         Qt::LeftButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tplrs window;
        window.FormCreate();
        window.show();
        ASSERT_EQ(window.width(), 429);
        window.PSG()->setColumnWidth(2, window.PSG()->columnWidth(2) + 40);
        // Between the column change and the release the window must keep its width, or it would
        // keep resizing under the mouse during a drag.
        EXPECT_EQ(window.width(), 429) << "the width waits for the button's release";
        Release(c.over(window), c.button);
        EXPECT_EQ(window.width(), 469);
        EXPECT_EQ(window.minimumWidth(), 469);
        EXPECT_EQ(window.maximumWidth(), 469);
    }
}

// Builds events the way Qt describes them: a move names no button of its own and tells through
// `buttons` what is held down. A press or release names the left button, and `buttons` is the
// state after it.
void Mouse(QWidget* over, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), over->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(over, &event);
}

// The user's way: the border after column 2 dragged 40 pixels to the right.
TEST(DetailsWidthRule, DraggingAColumnBorderWidensTheWindowOnRelease) {
    Tplrs window;
    window.FormCreate();
    window.show();
    QHeaderView* header = window.PSG()->horizontalHeader();
    // The last pixel of column 2, within the reach of the handle that resizes it. With the design
    // widths this is 144 + 49 + 128 - 1 = 320.
    const int border = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    const int y = header->height() / 2;
    Mouse(header->viewport(), QEvent::MouseButtonPress, {border, y}, Qt::LeftButton);
    Mouse(header->viewport(), QEvent::MouseMove, {border + 20, y}, Qt::LeftButton);
    Mouse(header->viewport(), QEvent::MouseMove, {border + 40, y}, Qt::LeftButton);
    // The column has already followed the drag to 168 while the window is still at 429. Both are
    // checked before the release, so the two steps are kept apart.
    EXPECT_EQ(window.ColumnWidths(), (std::array<int, 4>{144, 49, 168, 75}));
    EXPECT_EQ(window.width(), 429);
    Mouse(header->viewport(), QEvent::MouseButtonRelease, {border + 40, y}, Qt::NoButton);
    EXPECT_EQ(window.width(), 469);
}

TEST(DetailsStoredValues, CreatedFromTheStoredHeightAndWidthsWhichAreGivenBackAtClose) {
    struct Case {
        const char* what;
        int height;
        std::array<int, 4> widths;
        int width;
    };
    // The widths follow the same rule as above: 100 + 60 + 150 + 80 = 390, and 390 + 33 = 423 for
    // the second case.
    const std::vector<Case> cases{
        {"defaults", 420, {144, 49, 128, 75}, 429},
        {"a user's window", 517, {100, 60, 150, 80}, 423},
        {"a short window", 300, {200, 49, 128, 75}, 485},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tplrs window;
        window.FormCreate(c.height, c.widths);
        EXPECT_EQ(window.PHeight(), c.height);
        EXPECT_EQ(window.ColumnWidths(), c.widths);
        EXPECT_EQ(window.width(), c.width);
        window.show();
        // What is read back here is what would be stored at close, so showing the window must not
        // shift the height or a column, or the window would drift a little with each run.
        EXPECT_EQ(window.PHeight(), c.height) << "showing keeps it";
        EXPECT_EQ(window.ColumnWidths(), c.widths);
    }
    Tplrs byDefault;
    byDefault.FormCreate();
    EXPECT_EQ(byDefault.PHeight(), 420);
    EXPECT_EQ(byDefault.size(), QSize(429, 420));
}

TEST(DetailsWindow, TheHeaderRowIsEighteenHighAtEachShowing) {
    Tplrs window;
    window.show();
    // A wrong height is forced between two showings, so the 18 at the end can only come from the
    // second show and not from the constructor.
    window.PSG()->horizontalHeader()->setFixedHeight(30);
    window.hide();
    window.show();
    EXPECT_EQ(window.PSG()->horizontalHeader()->height(), 18);
}

// --- Where the window shows -------------------------------------------------

QRect ScreenArea(const QWidget& widget) {
    return widget.screen()->geometry();
}

TEST(DetailsShowing, FirstCentredOverTheMainWindowThenWhereItWasLeft) {
    QWidget main;
    main.setGeometry(120, 90, 640, 230);
    main.show();
    Tplrs window;
    window.FormCreate();
    window.ShowOver(&main);
    ASSERT_TRUE(window.isVisible());
    const QRect frame = window.frameGeometry();
    const QRect over = main.frameGeometry();
    EXPECT_EQ(frame.x(), over.x() + (over.width() - frame.width()) / 2);
    // A window taller than the main window can be centred above the screen's top edge, so the top
    // stops at 0. Without frames, 90 + (230 - 420) / 2 gives -5, which becomes 0, while the left
    // edge is 120 + (640 - 429) / 2 = 225.
    EXPECT_EQ(frame.y(), std::max(over.y() + (over.height() - frame.height()) / 2, 0));

    window.move(15, 25);
    window.hide();
    // The main window moves away while the details window is hidden. A second centring would now
    // land elsewhere, so the check on (15, 25) shows that centring happens just at the first
    // showing.
    main.move(300, 200);
    window.ShowOver(&main);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(15, 25));
    window.ShowOver(&main);  // already shown: stays
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(15, 25));
}

TEST(DetailsShowing, MovedUpWhenItsBottomEdgeIsBelowTheScreen) {
    QWidget main;
    main.show();
    Tplrs window;
    window.FormCreate();
    const QRect screen = ScreenArea(main);
    struct Case {
        int top;
        int expectedTop;
    };
    // Uses up the first, centred showing, so that the cases test a window returning to its own
    // place. The frame's height is also read after it, once the window has been on the screen.
    window.ShowOver(&main);
    const int h = window.frameGeometry().height();
    // The limit itself still counts as on the screen. With a screen 1080 high and a frame of 420,
    // a top of 660 stays, while 661 is moved to 630, leaving 30 pixels free below the window.
    const int bottomOnScreen = screen.height() - h;  // bottom edge exactly at the screen's
    const std::vector<Case> cases{
        {bottomOnScreen, bottomOnScreen},
        {bottomOnScreen + 1, screen.height() - h - 30},
        {screen.height() - 10, screen.height() - h - 30},
        {10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        // The window has to be hidden before ShowOver, because one that is already shown is left
        // where it is.
        window.hide();
        window.move(40, c.top);
        window.ShowOver(&main);
        EXPECT_EQ(window.frameGeometry().top(), c.expectedTop);
        EXPECT_EQ(window.frameGeometry().left(), 40);
    }
}

// A big server: 64 players and 200 rules, all of them in the grid, on the
// window's blue-grey face.
TEST(DetailsShow, BigServerShowsEveryPlayerAndRule) {
    std::vector<Player> players;
    for (int i = 0; i < 64; ++i) {
        // Starting at 100 keeps the names equally long and makes the last one, at index 63,
        // player_163 with 63 * 3 - 20 = 169 frags. The first few players have negative frags.
        players.push_back({"player_" + std::to_string(100 + i), i * 3 - 20});
    }
    std::vector<Rule> rules;
    for (int i = 0; i < 200; ++i) {
        rules.push_back({"sv_rule_" + std::to_string(1000 + i), std::to_string(i)});
    }
    Tplrs window;
    window.FormCreate();
    window.show();
    Show(window, players, rules);
    // The same reply shown again must leave 200 rows and not 400.
    Show(window, players, rules);
    QApplication::processEvents();  // the scroll bar follows the rows on the next pass
    QTableWidget* grid = window.PSG();
    ASSERT_EQ(grid->rowCount(), 200);
    EXPECT_EQ(CellText(grid, 63, 0), "player_163");
    EXPECT_EQ(CellText(grid, 63, 1), "169");
    EXPECT_EQ(CellText(grid, 64, 0), "");
    EXPECT_EQ(CellText(grid, 199, 2), "sv_rule_1199");
    EXPECT_GT(grid->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(grid->rowHeight(199), 15);

    const QImage picture = window.grab().toImage();
    // Set this variable to a file path to keep the picture for a look by eye. The test's result
    // does not depend on it.
    if (const QByteArray path = qgetenv("VISTRAL_DETAILS_SHOT"); !path.isEmpty()) {
        picture.save(QString::fromLocal8Bit(path));
    }
    // An empty stretch of the grid right of the last column, and the summary strip.
    const QPoint grid_empty(window.width() - 25, window.PSG()->height() - 5);
    // The point lies at x = 404 in a window of 429, just beyond the columns' 396 pixels and their
    // four grid lines, and left of where the scroll bar stands at the edge.
    EXPECT_EQ(QColor(picture.pixel(grid_empty)), kFace);
    EXPECT_EQ(QColor(picture.pixel(window.width() - 5, window.height() - 20)), kFace);
}

// WCAG's contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
    // Relative luminance, 0 for black to 1 for white. The inner step undoes the sRGB curve of a
    // channel before the three are weighted, green the most.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark desktop theme, as a theme sets it, for as long as it lives.
class DarkPalette {
  public:
    DarkPalette() : before_(QApplication::palette()) {
        // Starts from the palette in use, so roles not listed below keep their colours.
        QPalette dark = before_;
        for (const auto& [role, colour] :
             {std::pair{QPalette::Window, QColor(0x30, 0x30, 0x30)},
              std::pair{QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE)},
              std::pair{QPalette::Text, QColor(0xEE, 0xEE, 0xEE)},
              std::pair{QPalette::Base, QColor(0x20, 0x20, 0x20)},
              std::pair{QPalette::Button, QColor(0x3C, 0x3C, 0x3C)},
              std::pair{QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE)}}) {
            dark.setColor(role, colour);
        }
        QApplication::setPalette(dark);
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT, so
    // later tests do not run dark.
    ~DarkPalette() { QApplication::setPalette(before_); }
    DarkPalette(const DarkPalette&) = delete;
    DarkPalette& operator=(const DarkPalette&) = delete;

  private:
    QPalette before_;
};

// The best contrast of any pixel in `box` of `picture` against `ground`.
double BestContrast(const QImage& picture, const QRect& box, const QColor& ground) {
    double best = 1.0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            best = std::max(best, Contrast(QColor(picture.pixel(x, y)), ground));
        }
    }
    return best;
}

// The colour most of `box` in `picture` has: what a caption there is drawn on.
QColor MostCommonColour(const QImage& picture, const QRect& box) {
    std::map<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            ++counts[picture.pixel(x, y)];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

// Where a button writes its caption, in `form`'s coordinates: beside the
// indicator of a check box or radio button, inside the edge of any other.
QRect CaptionBox(const QAbstractButton& button, const QWidget& form) {
    QRect box = button.rect().adjusted(3, 3, -3, -3);
    if (qobject_cast<const QCheckBox*>(&button) || qobject_cast<const QRadioButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        // The style is asked for the place beside the indicator, as its size differs between
        // styles. Without this the indicator's own pixels could pass for readable text.
        box = button.style()->subElementRect(qobject_cast<const QCheckBox*>(&button)
                                                 ? QStyle::SE_CheckBoxContents
                                                 : QStyle::SE_RadioButtonContents,
                                             &option, &button);
    }
    // The pictures are taken of the whole form, so the box is moved from the button's coordinates
    // to the form's before pixels are looked up with it.
    return QRect(button.mapTo(&form, box.topLeft()), box.size());
}

// Under a dark desktop theme the summary's text on its fixed background stays
// readable: its ink is fixed with the background.
TEST(DarkTheme, TheSummaryTextStandsOutOnItsBackground) {
    const DarkPalette dark;
    Tplrs window;
    window.FormCreate();
    // Wide letters give the caption enough solid ink to measure, whatever text the window would
    // have put there.
    window.CaptionLabel(0)->setText(QStringLiteral("WWWWWW"));
    window.show();
    const QImage picture = window.grab().toImage();
    const QLabel* label = window.CaptionLabel(0);
    const QRect box(label->mapTo(&window, QPoint(0, 0)), label->size());
    EXPECT_GE(BestContrast(picture, box, FaceColour()), 4.5);
}

// So does every button of the forms with a fixed face, flat ones (drawn
// straight on the face) and raised ones (on a face of their own) alike.
TEST(DarkTheme, EveryButtonOnAFixedBackgroundStandsOut) {
    const DarkPalette dark;
    // Functions that build the forms, not the forms themselves, so that one form at a time exists
    // and is gone before the next is made. Add a new form with a fixed face here to have its
    // buttons checked.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> forms{
        {"Setth", [] { return std::make_unique<TSetth>(); }},
        {"Setth2", [] { return std::make_unique<TSetth2>(); }},
        {"MyAboutForm", [] { return std::make_unique<TMyAboutForm>(); }},
        {"Sett", [] { return std::make_unique<TSett>(); }},
        {"plrs",
         [] {
             auto details = std::make_unique<Tplrs>();
             details->FormCreate();
             return details;
         }},
    };
    int flat = 0;
    for (const auto& [name, make] : forms) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QWidget> form = make();
        form->show();
        const QImage picture = form->grab().toImage();
        for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
            // Buttons that are hidden or have no text draw no caption to measure. The form must be
            // shown before this, as its children do not count as visible until then.
            if (!button->isVisible() || button->text().trimmed().isEmpty()) {
                continue;
            }
            SCOPED_TRACE(button->objectName().toStdString());
            const QRect box = CaptionBox(*button, *form);
            // The ground is taken from the picture and not from the face colour, since a raised
            // button draws its caption on its own face.
            EXPECT_GE(BestContrast(picture, box, MostCommonColour(picture, box)), 4.5);
            const auto* tool = qobject_cast<const QToolButton*>(button);
            if (tool == nullptr || !tool->autoRaise()) {
                continue;
            }
            // A flat button raised under the mouse.
            ++flat;
            // Marks the button as under the mouse without moving a real pointer. The mark is taken
            // off right after the picture, so the next button is photographed with no other one
            // raised.
            button->setAttribute(Qt::WA_UnderMouse, true);
            const QImage raised = form->grab().toImage();
            button->setAttribute(Qt::WA_UnderMouse, false);
            // Proves that the mark had an effect. Otherwise the contrast check after it would just
            // measure the flat picture a second time.
            EXPECT_NE(raised.copy(box), picture.copy(box)) << "not raised under the mouse";
            EXPECT_GE(BestContrast(raised, box, MostCommonColour(raised, box)), 4.5);
        }
    }
    // The Default buttons of both game dialogs and the About box's.
    EXPECT_EQ(flat, 3);
}

}  // namespace
}  // namespace vistral::ui
