// The tips of the server grids' pictures and cut cells, through a grid built as
// the main window builds it (view, sort proxy, model and cell drawing), in both
// languages.
#include "app/GridTipTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <functional>

#include "../ui/ServerGridFixture.h"
#include "app/Lang.h"
#include "ui/GridGeometry.h"
#include "ui/GridSortFilter.h"

namespace vistral::app {
namespace {

using ui::test::Server;

// What the tip shows: Qt reads a tip's text as rich text when it looks like
// markup, as the tip's label does.
QString TipShows(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
}

// Column 0 holds the server pictures at its two ends, column 1 the game's.
const std::vector<Server> kServers{
    {.address = "127.0.0.1:1",
     .folder = "cstrike",
     .description = "CS",
     .players = "3",
     .max = "20",
     .type = "d",
     .os = "l",
     .password = "1",
     .secure = "1",
     .engine = "1"},
    {.address = "127.0.0.2:2",
     .folder = "valve",
     .description = "Deathmatch",
     .players = "0",
     .max = "8",
     .type = "l",
     .os = "w",
     .password = "0",
     .secure = "0",
     .engine = "1"},
    // The address runs under the system picture; the description past its column.
    {.address = "127.100.200.200:27015",
     .folder = "hl2mp",
     .description = "Half-Life 2 Deathmatch on a long description",
     .players = "1",
     .max = "16",
     .type = "d",
     .os = "w",
     .password = "0",
     .secure = "0",
     .engine = "2"},
    {.address = "127.0.0.4:4",
     .folder = "valve",
     .description = "HL",
     .players = "2",
     .max = "12",
     .type = "l",
     .os = "l",
     .password = "1",
     .secure = "0",
     .engine = "1"},
};

enum class Spot {
    ServerPicture,  // column 0's left picture
    SecurePicture,  // column 0's pictures at the right end
    SystemPicture,
    AddressText,
    GamePicture,  // column 1's picture
    GameText,
    NameText,  // column 2, which has no picture
};

// Where `spot` lies in a cell of `width` pixels, from its top left corner.
QPoint Offset(Spot spot, int width) {
    switch (spot) {
        case Spot::SecurePicture:
            return {width - 30, 8};
        case Spot::SystemPicture:
            return {width - 10, 8};
        case Spot::AddressText:
        case Spot::GameText:
        case Spot::NameText:
            return {40, 8};
        default:
            return {6, 8};
    }
}

int ColumnOf(Spot spot) {
    switch (spot) {
        case Spot::GamePicture:
        case Spot::GameText:
            return 1;
        case Spot::NameText:
            return 2;
        default:
            return 0;
    }
}

struct TipCase {
    int server;  // in kServers
    Spot spot;
    std::function<QString(const InterfaceTexts&)> tip;  // empty text: no tip
};

QString None(const InterfaceTexts&) {
    return {};
}

const std::vector<TipCase>& Cases() {
    static const std::vector<TipCase> cases{
        {0, Spot::ServerPicture,
         [](const InterfaceTexts& t) { return t.sTipDedicatedServer + t.sTipPassword; }},
        {0, Spot::SecurePicture, [](const InterfaceTexts& t) { return t.sTipSecure; }},
        {0, Spot::SystemPicture, [](const InterfaceTexts& t) { return t.sTipLinux; }},
        {0, Spot::AddressText, None},
        {0, Spot::GamePicture,
         [](const InterfaceTexts&) { return QStringLiteral("Counter-Strike"); }},
        {0, Spot::GameText, None},
        {0, Spot::NameText, None},
        {1, Spot::ServerPicture, [](const InterfaceTexts& t) { return t.sTipListenServer; }},
        // No anti-cheat: nothing is drawn there, and the short address fits.
        {1, Spot::SecurePicture, None},
        {1, Spot::SystemPicture, [](const InterfaceTexts& t) { return t.sTipWindows; }},
        {1, Spot::GamePicture, [](const InterfaceTexts& t) { return t.sTipDeathmatch; }},
        {2, Spot::ServerPicture, [](const InterfaceTexts& t) { return t.sTipDedicatedServer; }},
        {2, Spot::AddressText,
         [](const InterfaceTexts&) { return QStringLiteral("127.100.200.200:27015"); }},
        {2, Spot::GamePicture, [](const InterfaceTexts& t) { return t.sTipOtherSourceGame; }},
        {2, Spot::GameText,
         [](const InterfaceTexts&) {
             return QStringLiteral("Half-Life 2 Deathmatch on a long description");
         }},
        {3, Spot::ServerPicture,
         [](const InterfaceTexts& t) { return t.sTipListenServer + t.sTipPassword; }},
        {3, Spot::SystemPicture, [](const InterfaceTexts& t) { return t.sTipLinux; }},
        {3, Spot::GamePicture, [](const InterfaceTexts& t) { return t.sTipOtherGoldSrcGame; }},
    };
    return cases;
}

struct TipGrid : ui::test::GridUnderTest {
    TipGrid() : ui::test::GridUnderTest(true) {
        Scanner(kServers);
        // Sorted by the description, descending: the view's rows are not the model's.
        auto* proxy = ui::InstallGridSortFilter(grid.get());
        proxy->HeaderClicked(1);
        proxy->HeaderClicked(1);
        InstallGridTipTexts(grid.get());
        grid->show();
        QApplication::processEvents();
    }

    QModelIndex ViewIndex(const std::string& address, int column) const {
        const QAbstractItemModel* shown = grid->model();
        for (int row = 0; row < shown->rowCount(); ++row) {
            if (shown->index(row, 0).data().toString() == QString::fromStdString(address)) {
                return shown->index(row, column);
            }
        }
        return {};
    }

    // The tip a hover at `pos` (viewport coordinates) shows; empty when none.
    QString TipAt(const QPoint& pos) const {
        QHelpEvent event(QEvent::ToolTip, pos, grid->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(grid->viewport(), &event);
        return event.isAccepted() ? TipShows(QToolTip::text()) : QString();
    }
};

class GridTipsTest : public ::testing::TestWithParam<Language> {};

TEST_P(GridTipsTest, EachPictureAndCutCellHasItsTip) {
    const LanguageScope scope;
    if (GetParam() == Language::Russian) {
        SetRussian(scope);
    } else {
        SetEnglish(scope);
    }
    const InterfaceTexts& texts = TextsOf(GetParam());
    const TipGrid grid;
    ASSERT_NE(grid.ViewIndex(kServers[0].address, 0).row(), 0)
        << "the sort left the rows as they were";
    for (const TipCase& c : Cases()) {
        const QModelIndex index = grid.ViewIndex(kServers[c.server].address, ColumnOf(c.spot));
        ASSERT_TRUE(index.isValid());
        const QRect cell = grid.grid->visualRect(index);
        const QPoint pos = cell.topLeft() + Offset(c.spot, cell.width());
        EXPECT_EQ(grid.TipAt(pos).toStdString(), c.tip(texts).toStdString())
            << "server " << c.server << ", spot " << static_cast<int>(c.spot);
    }
}

// Counting bots apart, the players cell's tip tells every player and the bots
// among them, in the language in force; without the tick, or where the reply
// counted no bots, the short cell has no tip.
TEST_P(GridTipsTest, ThePlayersCellTellsTheBotsWhileTheyAreCountedApart) {
    const LanguageScope scope;
    if (GetParam() == Language::Russian) {
        SetRussian(scope);
    } else {
        SetEnglish(scope);
    }
    Server counted = kServers[0];
    counted.players = "12";
    counted.max = "16";
    counted.bots = "4";
    Server uncounted = kServers[1];
    ui::test::GridUnderTest t(true);
    t.Scanner({counted, uncounted});
    auto* proxy = ui::InstallGridSortFilter(t.grid.get());
    InstallGridTipTexts(t.grid.get());
    t.grid->show();
    QApplication::processEvents();
    const auto tipOf = [&](int row) {
        const QRect rect = t.grid->visualRect(proxy->index(row, ColumnIndex(GridColumn::Players)));
        const QPoint pos = rect.topLeft() + QPoint(10, 8);
        QHelpEvent event(QEvent::ToolTip, pos, t.grid->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(t.grid->viewport(), &event);
        return event.isAccepted() ? TipShows(QToolTip::text()).toStdString() : std::string();
    };
    ASSERT_EQ(proxy->index(0, 0).data().toString().toStdString(), counted.address);
    EXPECT_EQ(tipOf(0), "");
    EXPECT_EQ(tipOf(1), "");
    proxy->SetFilter({.text = {}, .countBotsApart = true});
    EXPECT_EQ(proxy->index(0, ColumnIndex(GridColumn::Players)).data().toString(), "8 / 16");
    EXPECT_EQ(tipOf(0), GetParam() == Language::Russian ? "Игроков: 12, из них ботов: 4"
                                                        : "12 players, 4 of them bots");
    EXPECT_EQ(tipOf(1), "");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, GridTipsTest,
                         ::testing::Values(Language::Russian, Language::English));

// An address is cut by the pictures at its cell's right end: one that fits
// beside the system picture alone is cut where the anti-cheat shield stands
// beside it too, so only there does it show its tip.
TEST(GridTipsCutTest, AnAddressIsCutByAsManyPicturesAsStandBesideIt) {
    SetEnglish(LanguageScope{});
    ui::test::GridUnderTest t(true);
    const QFontMetrics metrics(t.grid->font());
    const int cell = t.grid->columnWidth(0);
    const int besideOne = cell - ui::kTextAfterPicture - ui::kSystemFromRight;
    const int besideTwo = cell - ui::kTextAfterPicture - ui::kSecureFromRight;
    // Addresses a digit longer each time; digits are of one width, so a
    // digit changed keeps the width.
    std::string address;
    for (const char* candidate :
         {"127.0.0.1:2", "127.0.0.1:22", "127.0.0.1:222", "127.0.0.1:2222", "127.0.0.1:22222",
          "127.0.0.11:22222", "127.0.0.111:22222", "127.0.11.111:22222", "127.0.111.111:22222",
          "127.11.111.111:22222", "127.111.111.111:22222"}) {
        const int width = metrics.horizontalAdvance(QString::fromLatin1(candidate));
        if (width > besideTwo && width <= besideOne) {
            address = candidate;
            break;
        }
    }
    ASSERT_FALSE(address.empty()) << "no address between " << besideTwo << " and " << besideOne;
    std::string other = address;
    other.back() = '3';
    Server secure = kServers[0];
    secure.address = address;
    Server plain = kServers[0];
    plain.address = other;
    plain.secure = "0";
    t.Scanner({secure, plain});
    InstallGridTipTexts(t.grid.get());
    t.grid->show();
    QApplication::processEvents();
    for (int row = 0; row < 2; ++row) {
        const QRect rect = t.grid->visualRect(t.grid->model()->index(row, 0));
        const QPoint pos = rect.topLeft() + Offset(Spot::AddressText, rect.width());
        QHelpEvent event(QEvent::ToolTip, pos, t.grid->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(t.grid->viewport(), &event);
        const QString shown = t.grid->model()->index(row, 0).data().toString();
        if (shown == QString::fromStdString(address)) {
            EXPECT_TRUE(event.isAccepted()) << "beside two pictures " << address << " is cut";
            EXPECT_EQ(TipShows(QToolTip::text()).toStdString(), address);
        } else {
            EXPECT_FALSE(event.isAccepted()) << "beside one picture " << other << " fits";
        }
    }
}

// A watch-list entry without a reply has no pictures: only its text can have a tip.
TEST(GridTipsWatchListTest, EntryWithoutReplyHasNoPictureTips) {
    SetEnglish(LanguageScope{});
    ui::test::GridUnderTest monitor(false);
    monitor.Monitor({"127.0.0.9:27015"}, {});
    InstallGridTipTexts(monitor.grid.get());
    monitor.grid->show();
    QApplication::processEvents();
    const QRect cell = monitor.grid->visualRect(monitor.grid->model()->index(0, 0));
    for (const Spot spot : {Spot::ServerPicture, Spot::SystemPicture}) {
        const QPoint pos = cell.topLeft() + Offset(spot, cell.width());
        QHelpEvent event(QEvent::ToolTip, pos, monitor.grid->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(monitor.grid->viewport(), &event);
        EXPECT_FALSE(event.isAccepted()) << static_cast<int>(spot);
    }
}

// A server's text is never markup in a tip: a cut cell's tip shows the text
// itself, whatever it looks like, and reads no file that it names.
TEST(GridTipsHostileTest, ACutCellsTipShowsTheServersTextAsItStands) {
    SetEnglish(LanguageScope{});
    const QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    const std::string img = "<img src=\"" + picture.toStdString() + "\">";
    std::string nested;
    for (int i = 0; i < 4; ++i) {
        nested += "<table><tr><td>";
    }
    const std::vector<std::string> hostile{
        "<h1>BIG</h1>" + img,
        "<a href=\"http://127.0.0.1/\">click</a>",
        img,
        nested + "deep",
        "Tom &amp; Jerry & <b>bold</b> &lt;i&gt;",
        "<qt>a  b   c</qt>",
        "<span style=\"font-size:90px\">x</span>\n<br>\x01",
        "\xE2\x80\xAE<i>reversed</i>",  // U+202E
    };
    ui::test::GridUnderTest t(true);
    std::vector<Server> servers;
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        Server s = kServers[0];
        s.address = "127.0.0." + std::to_string(i + 1) + ":27015";
        s.password = "0";
        // Long enough to be cut in any font.
        s.description = hostile[i] + std::string(80, 'w');
        servers.push_back(s);
    }
    t.Scanner(servers);
    InstallGridTipTexts(t.grid.get());
    t.grid->show();
    QApplication::processEvents();
    const QAbstractItemModel* shown = t.grid->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        const QModelIndex cell = shown->index(row, ColumnOf(Spot::GameText));
        const QRect rect = t.grid->visualRect(cell);
        const QPoint pos = rect.topLeft() + Offset(Spot::GameText, rect.width());
        QHelpEvent event(QEvent::ToolTip, pos, t.grid->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(t.grid->viewport(), &event);
        ASSERT_TRUE(event.isAccepted()) << row;
        const QString text = cell.data().toString();
        EXPECT_EQ(TipShows(QToolTip::text()).toStdString(), text.toStdString());
        EXPECT_FALSE(QToolTip::text().contains(QStringLiteral("<img"))) << text.toStdString();
    }
}

}  // namespace
}  // namespace vistral::app
