/*
 * Puts into words what a grid cell shows by pictures, colours or cut text. GridTipAt answers for
 * the mouse: it tests the pictures under the point first and falls back to the whole text when
 * that does not fit. CellWords answers for a screen reader from the row alone, with no geometry.
 * Both take the column's look from LookOf and share the helpers below, so a picture is named alike
 * in both. SetGridTipTexts hands the source of the wording to the grid's sort filter and delegate.
 */
#include "ui/GridTips.h"

#include <QFontMetrics>
#include <QTableView>
#include <utility>

#include "scan/RowRules.h"
#include "scan/ServerGrid.h"
#include "ui/GridColumns.h"
#include "ui/GridDrawing.h"
#include "ui/GridGeometry.h"
#include "ui/GridPictures.h"
#include "ui/GridSortFilter.h"
#include "ui/ServerGridModel.h"

namespace vistral::ui {
namespace {

// A cell of the row, the hidden columns' too: the view shows only the others.
QString CellText(const QModelIndex& index, GridColumn column) {
    return ShownText::FromCell(Cell(GridRowOf(index), column)).Plain();
}

// A picture other than the two dedicated ones counts as a listen server. The lock's text is joined
// on with nothing between, so texts.password must bring its own separator: "Dedicated" and ",
// password" give "Dedicated, password".
QString ServerTip(const QString& serverType, const QString& password, const GridTipTexts& texts) {
    const int picture = ServerPicture(serverType, password);
    const bool dedicated = picture == kDedicatedServer || picture == kDedicatedServerPassword;
    const bool locked = picture == kListenServerPassword || picture == kDedicatedServerPassword;
    return (dedicated ? texts.dedicatedServer : texts.listenServer) +
           (locked ? texts.password : QString());
}

// There are only two answers: whatever SystemPicture does not give as Linux is called Windows.
QString SystemTip(const QString& os, const GridTipTexts& texts) {
    return SystemPicture(os) == kLinuxServer ? texts.linuxServer : texts.windowsServer;
}

// The square that the mouse is tested against. The offsets passed in have to match those of the
// drawing, or the tip belongs to the wrong spot.
QRect PictureAt(int x, int y) {
    return QRect(x, y, kGridPictureSize, kGridPictureSize);
}

// The games with a picture of their own are named by their own names, the
// same in every language.
QString GameTip(int picture, const GridTipTexts& texts) {
    switch (picture) {
        case kCstrikeGoldSrc:
            return QStringLiteral("Counter-Strike");
        case kConditionZero:
            return QStringLiteral("Counter-Strike: Condition Zero");
        case kTeamFortress:
            return QStringLiteral("Team Fortress Classic");
        case kCstrikeSource:
            return QStringLiteral("Counter-Strike: Source");
        case kDayOfDefeat:
            return QStringLiteral("Day of Defeat");
        case kDeathmatch:
            return texts.deathmatch;
        case kOtherGoldSrcGame:
            return texts.otherGoldSrcGame;
        default:
            // A picture without a case above ends here, so a new game picture without its own case
            // is called another Source game.
            return texts.otherSourceGame;
    }
}

}  // namespace

GridTip GridTipAt(const QModelIndex& index, const QRect& cell, const QPoint& pos,
                  const QFontMetrics& metrics, const GridTipTexts& texts) {
    if (!index.isValid() || !cell.contains(pos)) {
        return {};
    }
    const CellLook look = LookOf(index.column());
    const QString text = index.data(Qt::DisplayRole).toString();
    // The pictures are drawn where the drawing puts them: only on rows with a
    // password flag.
    const bool pictures =
        look != CellLook::Text && !CellText(index, GridColumn::Password).isEmpty();
    int textLeft = kTextOffset;
    int coveredRight = 0;  // what the pictures at the right end hide of the text
    // The edge just past the cell, which QRect::right() is not: a cell at 100 and 50 wide gives
    // 150 here, while right() gives 149.
    const int right = cell.left() + cell.width();
    if (pictures && look == CellLook::ServerPictures) {
        const QRect server = PictureAt(cell.left() + kPictureLeft, cell.top());
        const QRect system = PictureAt(right - kSystemFromRight, cell.top() + 1);
        const QRect secure = PictureAt(right - kSecureFromRight, cell.top() + 1);
        const bool isSecure = CellText(index, GridColumn::Secure) == QLatin1String("1");
        if (server.contains(pos)) {
            return {ShownText::FromText(ServerTip(CellText(index, GridColumn::ServerType),
                                                  CellText(index, GridColumn::Password), texts)),
                    server};
        }
        // The system picture is drawn last, over anything before it.
        if (system.contains(pos)) {
            return {ShownText::FromText(SystemTip(CellText(index, GridColumn::Os), texts)), system};
        }
        // Without the flag this spot counts as text, and the mouse there goes on to the width test
        // at the end.
        if (isSecure && secure.contains(pos)) {
            return {ShownText::FromText(texts.secure), secure};
        }
        textLeft = kTextAfterPicture;
        // The text is taken as hidden from the left edge of the secure picture when there is one,
        // else from that of the system picture, up to the end of the cell.
        coveredRight = isSecure ? kSecureFromRight : kSystemFromRight;
    } else if (pictures && look == CellLook::PlayerCount) {
        // While bots are counted apart the cell shows the humans; its tip tells
        // all the players and the bots among them, as the reply counted them.
        const auto* sortFilter = qobject_cast<const GridSortFilter*>(index.model());
        const auto counts = CountsOf(GridRowOf(index));
        // The cast gives null for an index of another model. Then, or without a bot count or a
        // wording, the cell goes on to the width test like plain text.
        if (sortFilter != nullptr && sortFilter->Filter().countBotsApart && counts &&
            counts->bots && !texts.playersWithBots.isEmpty()) {
            return {ShownText::FromText(texts.playersWithBots.arg(QString::number(counts->players),
                                                                  QString::number(*counts->bots))),
                    cell};
        }
    } else if (pictures && look == CellLook::GamePicture) {
        const QRect game = PictureAt(cell.left() + kPictureLeft, cell.top());
        if (game.contains(pos)) {
            // The last argument is this cell's display text, where CellWords passes the Game
            // column.
            const int picture = GamePicture(CellText(index, GridColumn::Engine),
                                            CellText(index, GridColumn::GameFolder), text);
            return {ShownText::FromText(GameTip(picture, texts)), game};
        }
        textLeft = kTextAfterPicture;
    }
    const int room = cell.width() - textLeft - coveredRight;
    // A text exactly as wide as the room still fits. In a cell narrower than its pictures the room
    // is negative, so even an empty text gets here; the tip's text is then empty, which counts as
    // no tip.
    if (metrics.horizontalAdvance(text) > room) {
        // The cell's text as the view shows it, its server's text made safe there.
        return {ShownText::FromText(text), cell};
    }
    return {};
}

QStringList CellWords(const GridRow& row, GridColumn column, bool botsApart,
                      const GridTipTexts& texts) {
    const auto text = [&row](GridColumn c) { return ShownText::FromCell(Cell(row, c)).Plain(); };
    // The same condition as for the pictures in GridTipAt: without a password flag there is
    // nothing to put into words.
    if (Cell(row, GridColumn::Password).empty()) {
        return {};
    }
    QStringList words;
    switch (LookOf(ColumnIndex(column))) {
        case CellLook::ServerPictures:
            words << ServerTip(text(GridColumn::ServerType), text(GridColumn::Password), texts);
            if (text(GridColumn::Secure) == QLatin1String("1")) {
                words << texts.secure;
            }
            words << SystemTip(text(GridColumn::Os), texts);
            break;
        case CellLook::GamePicture: {
            const QString tip =
                GameTip(GamePicture(text(GridColumn::Engine), text(GridColumn::GameFolder),
                                    text(GridColumn::Game)),
                        texts);
            // The name is left out when the cell's own text already says it, so it is not heard
            // twice.
            if (tip != text(GridColumn::Game)) {
                words << tip;
            }
            break;
        }
        case CellLook::PlayerCount: {
            // Fullness is judged on the string PlayersShown gives for this botsApart, not on the
            // counts read below, so the two can rest on different numbers.
            const std::string players = PlayersShown(row, botsApart);
            if (ServerIsFull(players)) {
                words << texts.fullServer;
            }
            const auto counts = CountsOf(row);
            if (botsApart && counts && counts->bots && !texts.playersWithBots.isEmpty()) {
                words << texts.playersWithBots.arg(QString::number(counts->players),
                                                   QString::number(*counts->bots));
            }
            break;
        }
        default:
            break;
    }
    // A null QString equals an empty one, so this drops each wording left empty, such as
    // fullServer by default.
    words.removeAll(QString());
    return words;
}

void SetGridTipTexts(QTableView* grid, std::function<GridTipTexts()> texts) {
    if (auto* sortFilter = SortFilterOf(*grid)) {
        // The sort filter gets its copy first, because the move below may leave `texts` empty. A
        // grid with only one of the two receivers still gets its texts there.
        sortFilter->SetTipTexts(texts);
    }
    if (auto* delegate = qobject_cast<ServerGridDelegate*>(grid->itemDelegate())) {
        delegate->SetTipTexts(std::move(texts));
    }
}

}  // namespace vistral::ui
