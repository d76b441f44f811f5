#include "ui/GridDrawing.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <string>

#include "scan/RowRules.h"
#include "scan/ServerGrid.h"
#include "ui/FormParts.h"
#include "ui/GridColumns.h"
#include "ui/GridGeometry.h"
#include "ui/GridPictures.h"
#include "ui/ServerGridModel.h"

namespace vistral::ui {
namespace {

constexpr int kUnclippedWidth = 1 << 16;
// The header's captions take the desktop's font, designed at 9 points at 96 dpi.
constexpr int kDesktopFontPixels = 12;

// ASCII letters only: a folder such as "cſtrike" must not pass for CSTRIKE.
QString AsciiUpper(const QString& text) {
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - ('a' - 'A'));
        }
    }
    return upper;
}

// The server row of a cell, found once through the grid's sort and filter: the
// drawing reads several of its cells, and asking the view's model for each one
// maps and converts it again.
const GridRow& RowOf(const QModelIndex& index) {
    return GridRowOf(index);
}

// A cell as the grid shows it.
QString CellText(const GridRow& row, GridColumn column) {
    return ShownText::FromCell(Cell(row, column)).Plain();
}

// The text as every cell first gets it, cut at the cell's edges.
void DrawStandardText(QPainter* painter, const QRect& cell, const QString& text) {
    painter->save();
    painter->setClipRect(cell);
    painter->drawText(cell.adjusted(kTextOffset, kTextOffset, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    painter->restore();
}

// The text again, beside a picture: one line centred in the cell below its top
// pixel, not cut at the right edge (the next cell paints over what runs on).
// A glyph that leans left of its start (the bar of a T) must not touch the picture.
void RedrawText(QPainter* painter, const QRect& cell, int left, const QString& text) {
    const QRect box(cell.left() + left, cell.top() + 1, std::max(cell.width() - left, 0),
                    cell.height() - 1);
    painter->save();
    painter->setClipRect(QRect(box.left(), cell.top(), kUnclippedWidth, cell.height()));
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                      text);
    painter->restore();
}

void DrawPicture(QPainter* painter, int x, int y, int picture) {
    painter->drawImage(QPoint(x, y), GridPictureImage(picture));
}

// Paints the header itself: the grid's fixed row as a row of raised cells in
// the header colour, framed by black lines above and below.
class HeaderPainter final : public QObject {
  public:
    HeaderPainter(QHeaderView* header, bool headerLine)
        : QObject(header), header_(header), viewport_(header->viewport()), headerLine_(headerLine) {
        viewport_->installEventFilter(this);
        header_->installEventFilter(this);
        FitHeight();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The viewport is kept, not asked of the header: while the header is being
        // destroyed its viewport still gets events.
        if (watched == viewport_ && event->type() == QEvent::Paint) {
            Paint();
            return true;
        }
        if (watched == header_ && event->type() == QEvent::FontChange) {
            FitHeight();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // The designed row height, grown by what a font larger than the designed
    // one needs more.
    void FitHeight() {
        const QFont font = header_->font();
        const int designed = QFontMetrics(PixelFont(font, kDesktopFontPixels)).height();
        const int needed = QFontMetrics(font).height();
        header_->setFixedHeight(kRowSection + std::max(0, needed - designed));
    }

    void Paint() const {
        QWidget* surface = viewport_;
        QPainter painter(surface);
        painter.fillRect(surface->rect(), GridHeaderBackground());
        painter.setFont(header_->font());
        for (int visual = 0; visual < header_->count(); ++visual) {
            const int logical = header_->logicalIndex(visual);
            const int x = header_->sectionViewportPosition(logical);
            const int width = header_->sectionSize(logical);
            if (header_->isSectionHidden(logical) || width <= 0 || x + width <= 0 ||
                x >= surface->width()) {
                continue;
            }
            const QString caption = header_->model()
                                        ? header_->model()
                                              ->headerData(logical, Qt::Horizontal, Qt::DisplayRole)
                                              .toString()
                                        : QString();
            PaintSection(painter, QRect(x, 0, width, surface->height()), caption);
        }
    }

    // A section is the cell and, at its right end, the grid line.
    void PaintSection(QPainter& painter, const QRect& section, const QString& caption) const {
        const QRect cell(section.left(), section.top(), section.width() - 1, section.height());
        const int top = cell.top();
        const int bottom = cell.bottom();
        painter.fillRect(cell, GridHeaderBackground());
        if (cell.width() > 0) {
            painter.setPen(Qt::white);
            painter.drawLine(cell.left(), top + 1, cell.left(), bottom - 1);
            painter.setPen(GridHeaderBackground().darker(140));
            painter.drawLine(cell.right(), top + 1, cell.right(), bottom - 1);
            if (headerLine_) {
                painter.drawLine(cell.left(), bottom - 1, cell.right(), bottom - 1);
            }
        }
        painter.setPen(Qt::black);
        DrawStandardText(&painter, cell, caption);
        painter.drawLine(section.right(), top, section.right(), bottom);
        // The lines along the header's top and along its lower edge.
        painter.drawLine(section.left(), top, section.right(), top);
        painter.drawLine(section.left(), bottom, section.right(), bottom);
    }

    QHeaderView* header_;
    QWidget* viewport_;
    bool headerLine_;
};

}  // namespace

QColor GridBackground() {
    return FaceColour();
}
QColor GridHeaderBackground() {
    return QColor(0xCC, 0xCA, 0xD0);
}
QColor FullServerInk() {
    return QColor(0xFF, 0x00, 0x00);
}

int ServerPicture(const QString& serverType, const QString& password) {
    const int dedicated = serverType == QLatin1String("d") ? kDedicatedServer : kListenServer;
    return dedicated + (WantsPassword(password.toStdString()) ? 1 : 0);
}

int GamePicture(const QString& engine, const QString& gameFolder, const QString& description) {
    const bool goldSrc = IsGoldSrc(engine.toStdString());
    int picture = goldSrc ? kOtherGoldSrcGame : kOtherSourceGame;
    // Later matches override earlier ones.
    const QString folder = AsciiUpper(gameFolder);
    if (folder == QLatin1String("CSTRIKE")) {
        picture = goldSrc ? kCstrikeGoldSrc : kCstrikeSource;
    }
    if (folder == QLatin1String("CZERO") || folder == QLatin1String("CZEROR")) {
        picture = kConditionZero;
    }
    if (folder == QLatin1String("TF")) {
        picture = kTeamFortress;
    }
    if (folder == QLatin1String("DOD")) {
        picture = kDayOfDefeat;
    }
    const QString game = AsciiUpper(description);
    if (game == QLatin1String("DEATHMATCH") || game == QLatin1String("TEAM DEATHMATCH")) {
        picture = kDeathmatch;
    }
    return picture;
}

int SystemPicture(const QString& os) {
    return os == QLatin1String("l") ? kLinuxServer : kWindowsServer;
}

RowMark ServerGridDelegate::MarkOf(const QModelIndex& index) const {
    return marks_ ? marks_(RowOf(index)) : RowMark{};
}

void ServerGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QRect cell = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // The selected row keeps its highlight when the grid loses the focus; a
    // marked row is tinted.
    const QPalette& palette = option.palette;
    const RowMark::Kind mark = selected ? RowMark::Kind::None : MarkOf(index).kind;
    const QColor paper =
        mark == RowMark::Kind::Watched ? WatchedTint()
        : mark == RowMark::Kind::News
            ? NewsTint()
            : palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    const QColor ink =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    const QString text = index.data(Qt::DisplayRole).toString();
    const CellLook look = LookOf(index.column());

    painter->save();
    painter->fillRect(cell, paper);
    painter->setFont(option.font);
    painter->setPen(ink);

    // Empty rows and watch-list entries without a reply have no password flag;
    // they, and the columns of text alone, keep the plain text.
    if (look == CellLook::Text || Cell(RowOf(index), GridColumn::Password).empty()) {
        DrawStandardText(painter, cell, text);
        painter->restore();
        return;
    }
    const GridRow& row = RowOf(index);

    // The text beside a picture replaces the standard text, which the picture would cover.
    const int right = cell.left() + cell.width();
    switch (look) {
        case CellLook::ServerPictures:
            DrawPicture(painter, cell.left() + kPictureLeft, cell.top(),
                        ServerPicture(CellText(row, GridColumn::ServerType),
                                      CellText(row, GridColumn::Password)));
            RedrawText(painter, cell, kTextAfterPicture, text);
            if (CellText(row, GridColumn::Secure) == QLatin1String("1")) {
                DrawPicture(painter, right - kSecureFromRight, cell.top() + 1, kSecureServer);
            }
            DrawPicture(painter, right - kSystemFromRight, cell.top() + 1,
                        SystemPicture(CellText(row, GridColumn::Os)));
            break;
        case CellLook::GamePicture:
            DrawPicture(painter, cell.left() + kPictureLeft, cell.top(),
                        GamePicture(CellText(row, GridColumn::Engine),
                                    CellText(row, GridColumn::GameFolder), text));
            RedrawText(painter, cell, kTextAfterPicture, text);
            break;
        case CellLook::PlayerCount:
            if (ServerIsFull(text.toStdString())) {
                painter->setPen(FullServerInk());
            }
            RedrawText(painter, cell, kTextOffset, text);
            break;
        case CellLook::Text:
            break;  // drawn above
    }
    painter->restore();
}

bool ServerGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const GridTipTexts texts = tipTexts_ ? tipTexts_() : GridTipTexts{};
    GridTip tip = GridTipAt(index, option.rect, event->pos(), QFontMetrics(option.font), texts);
    if (tip.text.IsEmpty()) {
        // Where no picture or cut text has a tip, a marked row says what its mark means.
        if (const RowMark mark = MarkOf(index); !mark.tip.isEmpty()) {
            tip = {ShownText::FromText(mark.tip), option.rect};
        }
    }
    if (tip.text.IsEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // The tip goes when the mouse leaves its picture or cell, so the next one can come.
    ShowTip(event->globalPos(), tip.text, view->viewport(), tip.area);
    return true;
}

void InstallServerGridDrawing(QTableView* grid, bool headerLine) {
    // The one style sheet comes before the palette: a style sheet set later would
    // repolish the grid and bring back the palette of the first polish.
    // Silver lines between the cells, as on the window system's grids.
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: #C0C0C0; }"
                                       " QScrollBar:vertical { width: %1px; }")
                            .arg(kScrollBarWidth));
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, GridBackground());
    palette.setColor(QPalette::Text, Qt::black);
    grid->setPalette(palette);
    grid->setFont(PixelFont(grid->font(), kFormFontPixels));
    // Fixed sizes, whatever the font would ask for.
    QHeaderView* rows = grid->verticalHeader();
    rows->setMinimumSectionSize(kRowSection);
    rows->setDefaultSectionSize(kRowSection);
    grid->setItemDelegate(new ServerGridDelegate(grid));
    new HeaderPainter(grid->horizontalHeader(), headerLine);
}

}  // namespace vistral::ui
