// The server grids' drawing: which picture a row gets, and what lands on the
// screen: colours, header lines, pictures, text offsets and red full counts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPaintEngine>
#include <QPainter>
#include <functional>
#include <ostream>
#include <set>

#include "ServerGridFixture.h"
#include "ui/GridDrawing.h"
#include "ui/GridPictures.h"
#include "ui/GridSortFilter.h"

namespace vistral::ui {
namespace {

using test::GridUnderTest;
using test::Server;

// ---- Picture choice -------------------------------------------------------

struct GameCase {
    // "1" selects the GoldSrc pictures. "2" and an empty string both take the Source side, as the
    // table's cases show.
    const char* engine;
    const char* folder;
    const char* description;
    int picture;
};

// GoogleTest finds this through the argument's namespace. Without it a failing case would be
// printed as the struct's raw bytes, which are only pointer values here.
void PrintTo(const GameCase& c, std::ostream* out) {
    *out << '"' << c.engine << "\" \"" << c.folder << "\" \"" << c.description << '"';
}

class GamePictureRule : public ::testing::TestWithParam<GameCase> {};

// The strings go through fromUtf8 because two cases hold letters outside ASCII, written as UTF-8
// bytes. Read as Latin-1 they would become other letters and no longer test the case rule.
TEST_P(GamePictureRule, EngineThenFolderThenDescription) {
    const GameCase& c = GetParam();
    EXPECT_EQ(GamePicture(QString::fromUtf8(c.engine), QString::fromUtf8(c.folder),
                          QString::fromUtf8(c.description)),
              c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GamePictureRule,
    ::testing::Values(GameCase{"1", "cstrike", "Counter-Strike", kCstrikeGoldSrc},
                      GameCase{"2", "cstrike", "Counter-Strike: Source", kCstrikeSource},
                      GameCase{"", "CSTRIKE", "", kCstrikeSource},  // only "1" is GoldSrc
                      GameCase{"1", "CsTrIkE", "Counter-Strike", kCstrikeGoldSrc},
                      GameCase{"1", "czero", "Condition Zero", kConditionZero},
                      GameCase{"2", "CZEROR", "Condition Zero Deleted Scenes", kConditionZero},
                      GameCase{"1", "tf", "Team Fortress", kTeamFortress},
                      GameCase{"1", "tfc", "Team Fortress Classic", kOtherGoldSrcGame},
                      GameCase{"2", "dod", "Day of Defeat: Source", kDayOfDefeat},
                      GameCase{"1", "valve", "Half-Life", kOtherGoldSrcGame},
                      GameCase{"2", "hl2mp", "Half-Life 2 Deathmatch", kOtherSourceGame},
                      GameCase{"2", "cstrike", "Team Deathmatch", kDeathmatch},
                      GameCase{"1", "dod", "deathmatch", kDeathmatch},
                      GameCase{"1", "valve", " Deathmatch", kOtherGoldSrcGame},
                      GameCase{"1", "cstrike ", "Counter-Strike", kOtherGoldSrcGame},
                      // Only ASCII letters are raised: these would pass under Unicode case rules.
                      GameCase{"1", "c\xC5\xBFtrike", "Counter-Strike", kOtherGoldSrcGame},
                      GameCase{"2", "cstr\xC4\xB1ke", "Counter-Strike", kOtherSourceGame}));

struct ServerCase {
    const char* type;
    const char* password;
    int picture;
};

void PrintTo(const ServerCase& c, std::ostream* out) {
    *out << '"' << c.type << "\" \"" << c.password << '"';
}

class ServerPictureRule : public ::testing::TestWithParam<ServerCase> {};

// Unlike the folder of a game, the type is compared with its case kept. "D" and the unknown "p"
// both count as listen servers, and the password still selects between the two pictures of that
// kind.
TEST_P(ServerPictureRule, DedicatedAddsTwoPasswordOne) {
    EXPECT_EQ(
        ServerPicture(QString::fromUtf8(GetParam().type), QString::fromUtf8(GetParam().password)),
        GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(Table, ServerPictureRule,
                         ::testing::Values(ServerCase{"l", "0", kListenServer},
                                           ServerCase{"l", "1", kListenServerPassword},
                                           ServerCase{"d", "0", kDedicatedServer},
                                           ServerCase{"d", "1", kDedicatedServerPassword},
                                           ServerCase{"D", "1", kListenServerPassword},
                                           ServerCase{"p", "0", kListenServer}));

TEST(SystemPictureRule, PenguinOnlyForL) {
    // Windows is the fallback and not a match of its own: "L" and "m" get its picture just as "w"
    // does.
    const std::vector<std::pair<const char*, int>> cases{
        {"l", kLinuxServer}, {"w", kWindowsServer}, {"L", kWindowsServer}, {"m", kWindowsServer}};
    for (const auto& [os, picture] : cases) {
        EXPECT_EQ(SystemPicture(QLatin1String(os)), picture) << os;
    }
}

// ---- The pictures ---------------------------------------------------------

TEST(GridPictures, FifteenDistinctOpaquePicturesOnTheGridBackground) {
    // Holds the raw bytes of each picture, so two pictures that look alike collapse into one entry
    // and the size check after the loop fails. The QByteArray built from pointer and length copies
    // the bytes, so the entries outlive the picture of each round.
    std::set<QByteArray> seen;
    for (int i = 0; i < kGridPictureCount; ++i) {
        const QImage picture = GridPictureImage(i);
        // An assertion that stops the test, since the pixel loops below rely on this size and
        // would otherwise read outside a smaller picture.
        ASSERT_EQ(picture.size(), QSize(kGridPictureSize, kGridPictureSize)) << i;
        EXPECT_FALSE(picture.hasAlphaChannel()) << i;
        // Every picture stands on the grid's background and draws a shape on it.
        int background = 0;
        for (int y = 0; y < kGridPictureSize; ++y) {
            for (int x = 0; x < kGridPictureSize; ++x) {
                // Both sides carry full alpha: pixel() yields it for an image without an alpha
                // channel, and QColor::rgb() always sets it. The comparison is therefore one of
                // colour alone.
                background += picture.pixel(x, y) == GridBackground().rgb() ? 1 : 0;
            }
        }
        EXPECT_GT(background, 0) << i;
        // At least 60 pixels must differ from the background, so a nearly empty picture fails even
        // if it is unlike all the others.
        EXPECT_GE(kGridPictureSize * kGridPictureSize - background, 60) << i;
        seen.insert(
            QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kGridPictureCount));
    // The valid indexes end at kGridPictureCount - 1. The first one past them must throw and not
    // return an empty image.
    EXPECT_THROW(GridPictureImage(kGridPictureCount), std::out_of_range);
}

// ---- On the screen --------------------------------------------------------

int Right(const QRect& cell) {
    // QRect::right() is the last column inside the rectangle. For x 10 and width 20 it is 29 while
    // this gives 30, the column where the grid line between two cells is expected.
    return cell.x() + cell.width();
}  // exclusive, as the rules count

// The picture that lies at `at` in `shot`, or -1.
int PictureAt(const QImage& shot, QPoint at) {
    // The match is exact in every pixel, so a picture that is shifted by one pixel, blended with
    // the highlight or partly covered by text gives -1. The whole square starting at `at` has to
    // lie inside the shot.
    for (int i = 0; i < kGridPictureCount; ++i) {
        const QImage picture = GridPictureImage(i);
        bool same = true;
        for (int y = 0; y < kGridPictureSize && same; ++y) {
            for (int x = 0; x < kGridPictureSize && same; ++x) {
                // Both loop conditions test `same`, so the first differing pixel ends the
                // comparison with this picture and the next one is tried.
                same = shot.pixel(at.x() + x, at.y() + y) == picture.pixel(x, y);
            }
        }
        if (same) {
            return i;
        }
    }
    return -1;
}

// Counts the pixels of `area` that satisfy `wanted`. QRect's bottom() and right() still belong to
// the rectangle, hence the <= in both loops. An empty rectangle counts 0, and the area must lie
// inside the shot.
int Count(const QImage& shot, const QRect& area, const std::function<bool(QRgb)>& wanted) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            n += wanted(shot.pixel(x, y)) ? 1 : 0;
        }
    }
    return n;
}

bool Red(QRgb c) {
    // The limits leave out the pale edges of smoothed glyphs. Pure red mixed half and half with
    // the grid's background #E0E2EB is about (239, 113, 117), whose green is already too high. The
    // thresholds used with this count therefore refer to the solid core of the strokes.
    return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
}
bool Ink(QRgb c) {
    // Red must be excluded by name, because pure red has a grey value of 255 * 11 / 32 = 87 and
    // would pass as dark. Black mixed half and half with the grid's background gives about 113 and
    // is not counted, so a pixel has to be mostly covered by a glyph.
    return qGray(c) < 110 && !Red(c);
}
bool Is(QRgb c, const QColor& colour) {
    // QColor::rgb() has full alpha, so `c` must come from an opaque image to be equal.
    return c == colour.rgb();
}

// The picture numbers expected in one row. `secure` is a bool because its place holds either
// kSecureServer or no picture, while the other three places are filled for each server that has
// replied.
struct Drawn {
    int server;
    int game;
    bool secure;
    int system;
};

struct RowCase {
    const char* name;
    Server server;
    Drawn drawn;
};

// Only the name is printed, and it is also the suffix of the test's name, so a failure can be
// found in the table directly.
void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

class PicturesOnTheGrid : public ::testing::TestWithParam<RowCase> {};

TEST_P(PicturesOnTheGrid, EachPictureAtItsPlace) {
    // The argument chooses the kind of grid. With true the header cells have a bottom edge of
    // their own, as the header test checks.
    GridUnderTest t(true);
    t.Scanner({GetParam().server});
    const QImage shot = t.Shot();
    const Drawn& want = GetParam().drawn;

    const QRect address = t.Cell(0, ColumnIndex(GridColumn::Address));
    const QRect game = t.Cell(0, ColumnIndex(GridColumn::Game));
    // 17 pixels: the pictures one pixel below the top fit whole.
    ASSERT_EQ(address.height(), 17);
    // The server and game pictures start 2 pixels from the left and flush with the cell's top,
    // while the secure and system pictures are measured from the right end and sit one pixel
    // lower.
    EXPECT_EQ(PictureAt(shot, {address.left() + 2, address.top()}), want.server);
    EXPECT_EQ(PictureAt(shot, {game.left() + 2, game.top()}), want.game);
    // With a cell from x 0 to an exclusive right end of 200, the system picture starts at 183 and
    // the secure picture at 166. Both move with the column's width.
    EXPECT_EQ(PictureAt(shot, {Right(address) - 17, address.top() + 1}), want.system);
    const int atSecure = PictureAt(shot, {Right(address) - 34, address.top() + 1});
    // A server that is not secure must leave its place without a picture. The system picture does
    // not move there, since it is checked at its own place in either case.
    if (want.secure) {
        EXPECT_EQ(atSecure, kSecureServer);
    } else {
        EXPECT_EQ(atSecure, -1);
    }
}

// A Server is written as address, folder, description, players, maximum, type, system, password,
// secure and engine, all as strings. In the first row the three last "1"s thus mean a password,
// secure and engine 1. The function at the end makes the test names from `name`, which must be
// unique and hold only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Table, PicturesOnTheGrid,
    ::testing::Values(
        RowCase{
            "DedicatedPasswordSecureLinuxCstrike",
            {"127.0.0.4:27015", "cstrike", "Counter-Strike", "16", "16", "d", "l", "1", "1", "1"},
            {kDedicatedServerPassword, kCstrikeGoldSrc, true, kLinuxServer}},
        RowCase{"ListenOpenWindowsSourceCstrike",
                {"127.0.0.5:27015", "cstrike", "Counter-Strike: Source", "3", "24", "l", "w", "0",
                 "0", "2"},
                {kListenServer, kCstrikeSource, false, kWindowsServer}},
        RowCase{"ListenPasswordLinuxTf",
                {"127.0.0.6:27015", "tf", "Team Fortress", "0", "0", "l", "l", "1", "0", "1"},
                {kListenServerPassword, kTeamFortress, false, kLinuxServer}},
        RowCase{"DedicatedSecureWindowsDod",
                {"127.0.0.7:27015", "dod", "Day of Defeat", "5", "32", "d", "w", "0", "1", "1"},
                {kDedicatedServer, kDayOfDefeat, true, kWindowsServer}},
        RowCase{
            "DescriptionWinsOverFolder",
            {"127.0.0.8:27015", "cstrike", "Team Deathmatch", "1", "8", "d", "w", "0", "0", "2"},
            {kDedicatedServer, kDeathmatch, false, kWindowsServer}},
        RowCase{"OtherGamesByEngine",
                {"127.0.0.9:27015", "gearbox", "Opposing Force", "1", "8", "d", "w", "0", "0", "1"},
                {kDedicatedServer, kOtherGoldSrcGame, false, kWindowsServer}}),
    [](const ::testing::TestParamInfo<RowCase>& p) { return p.param.name; });

TEST(GridDrawing, ColoursFontLinesAndHeader) {
    // Both kinds of grid share their colours, lines and font. Only the last check of the column
    // loop depends on `headerLine`.
    for (const bool headerLine : {true, false}) {
        SCOPED_TRACE(headerLine ? "SG" : "sg2");
        GridUnderTest t(headerLine);
        t.Scanner({{"127.0.0.4:27015", "valve", "Half-Life", "2", "8", "d", "w", "0", "0", "1"}});
        const QImage shot = t.Shot();
        EXPECT_EQ(t.grid->font().pixelSize(), 11);

        // Data cells and the space below the rows: #E0E2EB. The ping "12" leaves its cell's right
        // end free.
        const QRect ping = t.Cell(0, 5);
        EXPECT_TRUE(Is(shot.pixel(Right(ping) - 3, ping.center().y()), GridBackground()));
        // There is a single row, so 30 pixels under it is the empty part of the viewport, which
        // the cells do not paint.
        EXPECT_TRUE(Is(shot.pixel(ping.center().x(), ping.bottom() + 30), GridBackground()));
        // Silver lines between the data cells.
        EXPECT_TRUE(Is(shot.pixel(Right(ping), ping.center().y()), QColor(0xC0, 0xC0, 0xC0)));
        EXPECT_TRUE(Is(shot.pixel(ping.center().x(), ping.bottom() + 1), QColor(0xC0, 0xC0, 0xC0)));

        // Header: #CCCAD0 cells, black along its top, under it and between its cells.
        const QHeaderView* header = t.grid->horizontalHeader();
        const int height = header->height();
        // Header and rows: 17 pixels and the line under them.
        ASSERT_EQ(height, 18);
        EXPECT_EQ(t.grid->rowHeight(0), 18);
        for (int column = 0; column < 6; ++column) {
            // The section's position is used as an x of the shot without any shift. This holds
            // only while the header begins at the grid's left edge and top, so a frame or a
            // visible row header would move all the checks below.
            const int left = header->sectionViewportPosition(column);
            // A section includes its line: at position 0 with a size of 100 the black line is at x
            // 99, and the fill is sampled at 96.
            const int right = left + header->sectionSize(column) - 1;  // the grid line
            EXPECT_TRUE(Is(shot.pixel(right - 3, height / 2), GridHeaderBackground())) << column;
            for (int x = left; x <= right; ++x) {
                // Stops at the first wrong pixel, as a missing line would otherwise report one
                // failure for each x.
                ASSERT_TRUE(Is(shot.pixel(x, 0), Qt::black)) << column << " x " << x;
                ASSERT_TRUE(Is(shot.pixel(x, height - 1), Qt::black)) << column << " x " << x;
            }
            for (int y = 0; y < height; ++y) {
                ASSERT_TRUE(Is(shot.pixel(right, y), Qt::black)) << column << " y " << y;
            }
            // Its caption in black at 2 pixels from the cell's left edge.
            EXPECT_GT(Count(shot, QRect(left + 2, 2, 8, height - 4), Ink), 0) << column;
            // The strip runs from y 2 to 15 at a height of 18. It leaves out the black lines at 0
            // and 17 and the bottom edge at 16, which would otherwise count as ink without any
            // caption.
            EXPECT_EQ(Count(shot, QRect(left + 1, 2, 1, height - 4), Ink), 0) << column;
            // Only SG's header cells have a bottom edge above the black line.
            EXPECT_EQ(Is(shot.pixel(right - 3, height - 2), GridHeaderBackground()), !headerLine)
                << column;
        }
    }
}

TEST(GridDrawing, FullServersHaveRedCounts) {
    GridUnderTest t(true);
    t.Scanner(
        {{"127.0.0.1:27015", "cstrike", "Counter-Strike", "16", "16", "d", "w", "0", "0", "1"},
         {"127.0.0.2:27015", "cstrike", "Counter-Strike", "15", "16", "d", "w", "0", "0", "1"},
         {"127.0.0.3:27015", "cstrike", "Counter-Strike", "0", "0", "d", "w", "0", "0", "1"}});
    const QImage plain = t.Shot();
    // The three rows cover the limit: 16 of 16 is full, 15 of 16 is not, and 0 of 0 counts as full
    // too, because the players have reached the maximum.
    EXPECT_GT(Count(plain, t.Cell(0, ColumnIndex(GridColumn::Players)), Red), 10);
    EXPECT_EQ(Count(plain, t.Cell(0, ColumnIndex(GridColumn::Players)), Ink), 0);
    EXPECT_EQ(Count(plain, t.Cell(1, ColumnIndex(GridColumn::Players)), Red), 0);
    EXPECT_GT(Count(plain, t.Cell(1, ColumnIndex(GridColumn::Players)), Ink), 10);
    // The threshold is lower than for the first row because a count of 0 and 0 has fewer digits
    // and so fewer red pixels.
    EXPECT_GT(Count(plain, t.Cell(2, ColumnIndex(GridColumn::Players)), Red), 5);
    // Only the count turns red.
    EXPECT_EQ(Count(plain, t.Cell(0, 2), Red), 0);
    EXPECT_EQ(Count(plain, t.Cell(0, 5), Red), 0);

    // Red also on the highlight of the selected row.
    t.grid->selectRow(0);
    // A shot is a fixed image, so the selection needs a new one. `plain` still shows the row
    // without its highlight.
    const QImage selected = t.Shot();
    const QRect players = t.Cell(0, ColumnIndex(GridColumn::Players));
    EXPECT_GT(Count(selected, players, Red), 10);
    // Sampled near the right end, where the count leaves room. The Active colours are expected, so
    // the shot must draw the grid as if its window had the focus.
    EXPECT_TRUE(Is(selected.pixel(Right(players) - 3, players.center().y()),
                   t.grid->palette().color(QPalette::Active, QPalette::Highlight)));
}

TEST(GridDrawing, TextsBesidePicturesAndWhereTheyStand) {
    GridUnderTest t(true);
    t.Scanner({{"127.0.0.4:27015", "valve", "Half-Life", "2", "8", "d", "w", "0", "0", "1"}});
    const QImage shot = t.Shot();
    for (const int column : {ColumnIndex(GridColumn::Address), ColumnIndex(GridColumn::Game)}) {
        // The address and game cells share one layout: two empty pixels, the picture, then the
        // text within the ten pixels that start at 18.
        const QRect cell = t.Cell(0, column);
        EXPECT_NE(PictureAt(shot, {cell.left() + 2, cell.top()}), -1) << column;
        // Nothing in the two pixels before the picture; the text follows it.
        EXPECT_EQ(Count(shot, QRect(cell.left(), cell.top(), 2, cell.height()),
                        [](QRgb c) { return !Is(c, GridBackground()); }),
                  0)
            << column;
        EXPECT_GT(Count(shot, QRect(cell.left() + 18, cell.top(), 10, cell.height()), Ink), 5)
            << column;
    }
    // Columns without pictures: the text from 2 pixels in, never in the first two.
    for (const int column : {2, 3, ColumnIndex(GridColumn::Players), 5}) {
        const QRect cell = t.Cell(0, column);
        EXPECT_EQ(Count(shot, QRect(cell.left(), cell.top(), 2, cell.height()), Ink), 0) << column;
        EXPECT_GT(Count(shot, QRect(cell.left() + 2, cell.top(), 8, cell.height()), Ink), 3)
            << column;
    }
}

// A sorted grid shows its rows in another order than its model: each row still
// gets the pictures of its own server.
TEST(GridDrawing, ASortedGridDrawsEachRowWithItsOwnServersPictures) {
    GridUnderTest t(true);
    // From here the view's rows are the proxy's rows, which need not have the numbers of the
    // model's rows.
    GridSortFilter* proxy = InstallGridSortFilter(t.grid.get());
    t.Scanner(
        {{"127.0.0.4:27015", "cstrike", "Counter-Strike", "16", "16", "d", "l", "1", "1", "1"},
         {"127.0.0.6:27015", "tf", "Team Fortress", "0", "8", "l", "w", "0", "0", "1"}});
    proxy->HeaderClicked(ColumnIndex(GridColumn::Address));
    proxy->HeaderClicked(ColumnIndex(GridColumn::Address));  // descending: .6 above .4
    const QImage shot = t.Shot();
    // In the order of the screen, the reverse of the order in which the servers were given.
    // Pictures looked up with the view's row number in the unsorted model would come out swapped
    // and fail in both rows.
    const std::vector<Drawn> want{{kListenServer, kTeamFortress, false, kWindowsServer},
                                  {kDedicatedServerPassword, kCstrikeGoldSrc, true, kLinuxServer}};
    for (int row = 0; row < 2; ++row) {
        // The index comes from the proxy, since that is the order the view shows. visualRect
        // counts from the viewport's corner while the shot also holds the header, so the rectangle
        // is moved by the viewport's position.
        const auto cell = [&](GridColumn column) {
            return t.grid->visualRect(proxy->index(row, ColumnIndex(column)))
                .translated(t.grid->viewport()->pos());
        };
        const QRect address = cell(GridColumn::Address);
        const QRect game = cell(GridColumn::Game);
        const auto i = static_cast<std::size_t>(row);
        EXPECT_EQ(PictureAt(shot, {address.left() + 2, address.top()}), want[i].server) << row;
        EXPECT_EQ(PictureAt(shot, {game.left() + 2, game.top()}), want[i].game) << row;
        EXPECT_EQ(PictureAt(shot, {Right(address) - 17, address.top() + 1}), want[i].system) << row;
        EXPECT_EQ(PictureAt(shot, {Right(address) - 34, address.top() + 1}),
                  want[i].secure ? kSecureServer : -1)
            << row;
    }
}

TEST(GridDrawing, WatchListEntryWithoutReplyHasNoPictures) {
    GridUnderTest t(false);
    // The first list is the watched addresses and the second the servers that replied. With none
    // in the second, the entry has an address and nothing from which to choose a picture.
    t.Monitor({"127.0.0.9:1"}, {});  // short: its text stays clear of the right end
    const QImage shot = t.Shot();
    const QRect address = t.Cell(0, ColumnIndex(GridColumn::Address));
    const QRect game = t.Cell(0, ColumnIndex(GridColumn::Game));
    EXPECT_EQ(PictureAt(shot, {address.left() + 2, address.top()}), -1);
    EXPECT_EQ(PictureAt(shot, {game.left() + 2, game.top()}), -1);
    // The address where the standard text stands, and nothing at the cell's right end.
    EXPECT_GT(Count(shot, QRect(address.left() + 2, address.top(), 14, address.height()), Ink), 10);
    // Stricter than a search for pictures: the whole 34 pixels where the secure and system
    // pictures would stand must be plain background, so even part of a picture fails.
    EXPECT_EQ(Count(shot, QRect(Right(address) - 34, address.top(), 34, address.height()),
                    [](QRgb c) { return !Is(c, GridBackground()); }),
              0);
    EXPECT_GT(Count(shot, t.Cell(0, 5), Ink), 10);  // "Time out"
}

TEST(GridDrawing, SelectedRowHighlightedWhilePicturesKeepTheirBackground) {
    GridUnderTest t(true);
    // The two servers differ only in their address, so any other difference between the rows comes
    // from the selection.
    t.Scanner({{"127.0.0.4:27015", "tf", "Team Fortress", "2", "8", "l", "l", "1", "1", "1"},
               {"127.0.0.5:27015", "tf", "Team Fortress", "2", "8", "l", "l", "1", "1", "1"}});
    t.grid->selectRow(1);
    const QImage shot = t.Shot();
    const QColor highlight = t.grid->palette().color(QPalette::Active, QPalette::Highlight);
    // If the palette's highlight equalled the grid's background, the check of the unselected row
    // could not tell the two apart.
    ASSERT_NE(highlight, GridBackground());
    for (const int row : {0, 1}) {
        const QRect map = t.Cell(row, 3);
        EXPECT_EQ(Is(shot.pixel(Right(map) - 2, map.center().y()), highlight), row == 1) << row;
        const QRect address = t.Cell(row, ColumnIndex(GridColumn::Address));
        // An exact match in the selected row as well shows that the pictures are drawn opaque: a
        // highlight shining through would change their background pixels and give -1.
        EXPECT_EQ(PictureAt(shot, {address.left() + 2, address.top()}), kListenServerPassword);
        EXPECT_EQ(PictureAt(shot, {Right(address) - 34, address.top() + 1}), kSecureServer);
    }
}

// A Scanner and a Monitor grid with every picture, as one looks at them. With
// VISTRAL_GRID_SHOTS naming a folder, the shots are kept there.
TEST(GridDrawing, MixedGridsShowEveryPicture) {
    // Chosen so that together they need each picture at least once: eight for the games, four for
    // type and password, two for the system and one for secure, which makes fifteen. A changed or
    // removed row can break the count below.
    const std::vector<Server> servers{
        {"127.0.0.4:27015", "cstrike", "Counter-Strike", "16", "16", "d", "l", "1", "1", "1"},
        {"127.0.0.5:27015", "cstrike", "Counter-Strike: Source", "12", "24", "l", "w", "0", "1",
         "2"},
        {"127.0.0.6:27015", "czero", "Condition Zero", "0", "0", "d", "w", "0", "0", "1"},
        {"127.0.0.7:27015", "tf", "Team Fortress", "4", "12", "l", "l", "1", "0", "1"},
        {"127.0.0.8:27015", "dod", "Day of Defeat", "9", "32", "d", "l", "0", "1", "1"},
        {"127.0.0.9:27015", "valve", "Half-Life", "1", "8", "d", "w", "0", "0", "1"},
        {"127.0.0.10:27015", "hl2mp", "Half-Life 2 Deathmatch", "6", "16", "d", "l", "0", "1", "2"},
        {"127.0.0.11:27015", "valve", "Team Deathmatch", "2", "10", "l", "w", "0", "0", "2"},
    };
    GridUnderTest scanner(true);
    scanner.Scanner(servers);
    scanner.grid->selectRow(1);
    const QImage scannerShot = scanner.Shot();

    GridUnderTest monitor(false);
    // Three of the five addresses are among `servers` and get their replies. The second and fourth
    // are not, so rows 1 and 3 stay without one.
    monitor.Monitor({"127.0.0.4:27015", "127.0.0.99:27015", "127.0.0.7:27015",
                     "cs.example.net:27015", "127.0.0.10:27015"},
                    servers);
    monitor.grid->selectRow(2);
    const QImage monitorShot = monitor.Shot();

    std::set<int> shown;
    for (int row = 0; row < static_cast<int>(servers.size()); ++row) {
        const QRect address = scanner.Cell(row, ColumnIndex(GridColumn::Address));
        const QRect game = scanner.Cell(row, ColumnIndex(GridColumn::Game));
        for (const QPoint at :
             {QPoint(address.left() + 2, address.top()), QPoint(game.left() + 2, game.top())}) {
            // Places without a picture add -1, which is erased before counting. The set proves
            // only that each picture appears somewhere; the tests above check which row gets
            // which.
            shown.insert(PictureAt(scannerShot, at));
        }
        for (const int fromRight : {34, 17}) {
            shown.insert(PictureAt(scannerShot, {Right(address) - fromRight, address.top() + 1}));
        }
    }
    shown.erase(-1);
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(kGridPictureCount));

    // The Monitor grid: entries without a reply have only their address and "Time out".
    for (const int row : {1, 3}) {
        const QRect address = monitor.Cell(row, ColumnIndex(GridColumn::Address));
        EXPECT_EQ(PictureAt(monitorShot, {address.left() + 2, address.top()}), -1) << row;
    }
    for (const int row : {0, 2, 4}) {
        const QRect address = monitor.Cell(row, ColumnIndex(GridColumn::Address));
        EXPECT_NE(PictureAt(monitorShot, {address.left() + 2, address.top()}), -1) << row;
    }

    // Unset and empty are treated alike: nothing is written and the test ends with the checks
    // above.
    const QString folder = qEnvironmentVariable("VISTRAL_GRID_SHOTS");
    if (!folder.isEmpty()) {
        // Creates missing parent folders too. Its result is not needed, because the saves below
        // fail if the folder cannot be used.
        QDir().mkpath(folder);
        EXPECT_TRUE(scannerShot.save(folder + QStringLiteral("/scanner.png")));
        EXPECT_TRUE(monitorShot.save(folder + QStringLiteral("/monitor.png")));
        // The pictures eight times their size, side by side.
        constexpr int kScale = 8;
        // Each picture gets its enlarged size and 8 pixels of space, of which the offset of 4
        // below puts half on either side.
        constexpr int kStep = kGridPictureSize * kScale + 8;
        QImage sheet(kStep * 5, kStep * 3, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        for (int i = 0; i < kGridPictureCount; ++i) {
            // Scaling uses Qt's fast mode by default, which repeats pixels and does not smooth
            // them, so each pixel becomes a sharp square of 8 by 8.
            const QImage big =
                GridPictureImage(i).scaled(kGridPictureSize * kScale, kGridPictureSize * kScale);
            // Five in a row: picture 7 goes to column 2 of row 1. The sheet has 5 * 3 places, so a
            // sixteenth picture would need another row.
            painter.drawImage((i % 5) * kStep + 4, (i / 5) * kStep + 4, big);
        }
        // Painting has to be finished before the sheet is saved, while `painter` itself lives
        // until the end of the block.
        painter.end();
        EXPECT_TRUE(sheet.save(folder + QStringLiteral("/pictures.png")));
    }
}

// ---- Texts too long for any cell ------------------------------------------

QString Repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Adds whole pieces until the size is reached, so no character is cut at the end and the result
// may be a little longer than asked. Three-byte pieces for 10485760 bytes give 10485762. The piece
// must not be empty, or the loop would not end.
std::string RepeatedBytes(std::string_view piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        text += piece;
    }
    return text;
}

TEST(ShownTextFromCell, ATextLongerThanAnEntryCanBeShowsItsStartAndAnEllipsis) {
    const int most = kLongestCellText;
    ASSERT_EQ(most, 253 + 1 + 5);  // a host name, ':' and a port
    // One character, so a cut text of plain letters is 260 characters long in all.
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* what;
        std::string bytes;
        QString shown;
    };
    // The limit counts characters, neither bytes nor 16-bit units. 300 bytes of Cyrillic are 150
    // letters and stay whole, while a character beyond 16 bits takes two units in a QString, so
    // 259 of them fill 518 units before the ellipsis.
    const Case cases[] = {
        {"the longest valid entry", std::string(259, 'a'), QString(259, QLatin1Char('a'))},
        {"one character more", std::string(260, 'a'), QString(259, QLatin1Char('a')) + ellipsis},
        {"10 MB", std::string(10 << 20, 'a'), QString(259, QLatin1Char('a')) + ellipsis},
        {"300 bytes of 150 Cyrillic letters", RepeatedBytes("\xD0\x96", 300),
         Repeated(QStringLiteral("Ж"), 150)},
        // Three-byte characters: the bytes read end inside one, which must not
        // turn the whole into Windows-1251.
        {"10 MB of euro signs", RepeatedBytes("\xE2\x82\xAC", 10 << 20),
         Repeated(QStringLiteral("€"), 259) + ellipsis},
        {"10 MB of Windows-1251", std::string(10 << 20, '\xC0'),
         Repeated(QStringLiteral("А"), 259) + ellipsis},
        {"characters beyond 16 bits", RepeatedBytes("\xF0\x9F\x98\x80", 4 * 300),
         Repeated(QString::fromUtf8("\xF0\x9F\x98\x80"), 259) + ellipsis},
        {"control characters made visible", std::string(300, '\x01'),
         QString(259, QChar(0xFFFD)) + ellipsis},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText::FromCell(c.bytes).Plain(), c.shown) << c.what;
    }
}

// Records the text that reaches the paint engine: what a painter was given to
// lay out and draw.
class TextRecorder final : public QPaintEngine {
  public:
    // Has to be true, since QPainter stays inactive on an engine that fails to begin, and no text
    // would arrive.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // The base class's two polygon calls call each other; one must be given.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    // Qt may split one string into several items, for instance where the font changes, so an entry
    // of `texts` can be a part of a text. The list grows until it is cleared.
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
};

class RecordingDevice final : public QPaintDevice {
  public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    // The painter needs an engine it can change, but Qt declares this call const, hence the
    // mutable member. Each painter on the device gets the same engine, so texts of several
    // paintings collect in one list.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TextRecorder engine;

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            // The resolution must be a real value, because fonts given in points are converted to
            // pixels with it.
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt reads the fractional ratio as this value divided by the same scale, so it
                // comes out as 1, in step with the whole-number ratio above.
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

  private:
    QSize size_;
};

// A 10 MB line of the watch list once took the window thread 25 s of CPU and
// 510 MB to paint one cell. Its row shows the entry cut, with an ellipsis, and
// no painter is ever given more than that to lay out.
TEST(GridDrawing, AHugeWatchListEntryIsShownCutAndNoMoreIsLaidOut) {
    const std::string huge(10 << 20, 'h');
    GridUnderTest t(false);
    // The short entry comes first, so the huge one is row 1, which all the checks below use.
    t.Monitor({"127.0.0.9:1", huge}, {});
    const QString cut = QString(kLongestCellText, QLatin1Char('h')) + QChar(0x2026);
    const QModelIndex cell = t.model->index(1, ColumnIndex(GridColumn::Address));
    // The cut is made already in what the model hands out for display, so a view or delegate does
    // not receive the long text in the first place.
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), cut);
    // The list's own entry stays whole, for the edit and the delete to find.
    EXPECT_EQ(Cell(t.model->RowAt(1), GridColumn::Address), huge);

    // The cell as the grid's delegate paints it...
    RecordingDevice device(t.grid->size());
    {
        // The inner block ends the painter before the recorded texts are read.
        QPainter painter(&device);
        QStyleOptionViewItem option;
        // Must come before the next two lines: it sets the rectangle to that of the whole grid,
        // which the cell's then replaces. It does not fill the option's font, so that is set
        // separately.
        option.initFrom(t.grid.get());
        option.rect = t.Cell(1, 0);
        option.font = t.grid->font();
        t.grid->itemDelegate()->paint(&painter, option, cell);
    }
    ASSERT_FALSE(device.engine.texts.isEmpty());
    // Joined because the letters and the ellipsis may arrive as separate items. Equality shows
    // that nothing beyond the cut text was drawn.
    EXPECT_EQ(device.engine.texts.join(QString()), cut);

    // ...and the whole grid, header and rows.
    device.engine.texts.clear();
    // The texts of the single cell were cleared above, so what follows comes from the grid alone.
    // Showing it and handling the waiting events lets it finish its layout before it is rendered.
    t.grid->show();
    QApplication::processEvents();
    t.grid->render(&device);
    // Proves that the rows were really painted. With nothing recorded the loop below would pass
    // without checking anything.
    ASSERT_TRUE(device.engine.texts.contains(QStringLiteral("Time out")));
    for (const QString& text : device.engine.texts) {
        // One more than the limit allows for the ellipsis: 259 + 1 = 260. The message shows only
        // 20 characters, so a failure does not print megabytes.
        EXPECT_LE(text.size(), kLongestCellText + 1) << text.left(20).toStdString();
    }
    EXPECT_TRUE(device.engine.texts.join(QString()).contains(cut));

    // The pixels: the start of the entry in its cell, as for a short one.
    const QImage shot = t.Shot();
    const QRect address = t.Cell(1, ColumnIndex(GridColumn::Address));
    EXPECT_GT(Count(shot, QRect(address.left() + 2, address.top(), 14, address.height()), Ink), 10);
}

// The header keeps its 18 pixels at the desktop's usual font and grows with a
// larger one, so its captions are not cut.
TEST(GridDrawing, TheHeaderGrowsWithALargerFont) {
    GridUnderTest t(true);
    QHeaderView* header = t.grid->horizontalHeader();
    EXPECT_EQ(header->height(), 18);
    QFont large = header->font();
    large.setPixelSize(24);
    header->setFont(large);
    // Checked directly after setFont with no layout call between, so the height has to follow the
    // font at once. It may be larger than the font's own height, since the header also draws its
    // lines.
    EXPECT_GE(header->height(), QFontMetrics(large).height());
}

}  // namespace
}  // namespace vistral::ui
