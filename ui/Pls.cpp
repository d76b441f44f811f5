#include "ui/Pls.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QTableWidget>
#include <algorithm>

#include "ui/FormParts.h"
#include "ui/ScreenFit.h"
#include "ui/ServerChart.h"
#include "ui/ShownText.h"

namespace vistral::ui {
namespace {

constexpr int kColumns = 4;
constexpr int kFirstLineTop = 11;
constexpr int kLineStep = 16;
constexpr int kCaptionRight = 88;  // captions end here, right-aligned
constexpr int kValueLeft = 96;
constexpr int kValueRightMargin = 4;
// The grid keeps its header row and one data row above the summary strip.
constexpr int kMinimumHeight = Tplrs::kPanelHeight + Tplrs::kHeaderRowHeight + Tplrs::kRowHeight;

QString Shown(const std::string& bytes) {
    return ShownText::FromServer(bytes).Plain();
}

// A player's row always has its frags; its name must show as something, an
// empty cell beside no frags is a row without a player.
QString ShownCell(const DetailsRow& row, int column) {
    const std::string& text = row[static_cast<std::size_t>(column)];
    return (column == 0 && !row[1].empty() ? ShownText::FromPlayerName(text)
                                           : ShownText::FromServer(text))
        .Plain();
}

// The screen the window belongs with: the main window's, else its own.
QScreen* ScreenOf(const QWidget* mainWindow, const QWidget* window) {
    if (mainWindow != nullptr && mainWindow->screen() != nullptr) {
        return mainWindow->screen();
    }
    return window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
}

// Arial 8 point, 11 pixels high, for the grid and the summary. Without Arial
// or a font of its widths, a condensed face keeps the captions inside 88 pixels.
QFont DetailsFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Helvetica"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(11);
    return font;
}

QTableWidget* MakeGrid(QWidget* parent) {
    auto* grid = new QTableWidget(1, kColumns, parent);
    grid->setObjectName(QStringLiteral("PSG"));
    grid->setFont(DetailsFont());
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, FaceColour());
    palette.setColor(QPalette::Window, FaceColour());
    palette.setColor(QPalette::Text, Qt::black);
    grid->setPalette(palette);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideNone);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Empty header texts until the details fill them; no numbers either.
    grid->setHorizontalHeaderLabels(QStringList(kColumns, QString()));
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(1);
    header->setFixedHeight(Tplrs::kHeaderRowHeight);
    for (int c = 0; c < kColumns; ++c) {
        grid->setColumnWidth(c, kPSGDesignWidths[static_cast<std::size_t>(c)]);
    }

    QHeaderView* rows = grid->verticalHeader();
    rows->hide();  // no fixed column
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(Tplrs::kRowHeight);
    return grid;
}

}  // namespace

int DetailsWindowWidth(const std::array<int, 4>& columns) {
    int width = 29;
    for (const int column : columns) {
        width += column + 1;
    }
    return width;
}

QString DetailsCaption(bool russian, const QString& serverName) {
    return (russian ? QStringLiteral("Сервер инфо: ") : QStringLiteral("Server info: ")) +
           serverName;
}

Tplrs::Tplrs(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("plrs"));
    setWindowTitle(QStringLiteral("Игроки "));
    setFont(PixelFont(font(), kFormFontPixels));

    PSG_ = MakeGrid(this);

    Panel1_ = new QFrame(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    Panel1_->setFont(DetailsFont());
    SetBackground(Panel1_, FaceColour());
    // The raised bevel: a light line along the top, a shadow along the bottom.
    Panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1_->setLineWidth(1);

    for (int line = 0; line < kSummaryLines; ++line) {
        const int top = kFirstLineTop + line * kLineStep;
        const QByteArray caption = "Label" + QByteArray::number(line + 1);
        const QByteArray value = "Label" + QByteArray::number(line + 7);
        captions_[static_cast<std::size_t>(line)] =
            PlaceLabel(Panel1_, caption.constData(), QString::fromLatin1(caption),
                       QRect(0, top, kCaptionRight, kLineStep), Qt::AlignRight | Qt::AlignTop);
        values_[static_cast<std::size_t>(line)] =
            PlaceLabel(Panel1_, value.constData(), QString(), QRect(kValueLeft, top, 0, kLineStep));
    }

    chart_ = new ServerChart(this);
    chart_->hide();

    // Button releases over the grid, its header (after dragging a column
    // border) or its scroll bar: the window's width follows the columns.
    // Escape closes it, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    PSG_->viewport()->installEventFilter(this);
    PSG_->horizontalHeader()->viewport()->installEventFilter(this);
    PSG_->verticalScrollBar()->installEventFilter(this);

    setMinimumHeight(kMinimumHeight);
    resize(kDesignWidth, kDesignHeight);
    LayOut();
}

void Tplrs::FormCreate(int height, const std::array<int, 4>& widths, const QRect& area) {
    const QRect room = area.isEmpty() ? screen()->availableGeometry() : area;
    const QMargins frame = kFrameAllowance;
    // No narrower than a user can drag a column, and no wider or taller than the screen.
    const std::vector<int> fitted =
        FitWidths({widths.begin(), widths.end()}, PSG_->horizontalHeader()->minimumSectionSize(),
                  room.width() - frame.left() - frame.right() - DetailsWindowWidth({}));
    const int least = kMinimumHeight + outerHeight_.FrameOrAllowance();
    outerHeight_.Set(std::clamp(height, least, std::max(least, room.height())) + ChartRoom());
    for (int c = 0; c < kColumns; ++c) {
        PSG_->setColumnWidth(c, fitted[static_cast<std::size_t>(c)]);
    }
    ApplyWidthRule();
}

int Tplrs::PHeight() const {
    return outerHeight_.Get() - ChartRoom();
}

int Tplrs::ChartRoom() const {
    return chartShown_ ? ServerChart::kHeight : 0;
}

void Tplrs::SetChartShown(bool shown) {
    if (shown == chartShown_) {
        return;
    }
    // Through the outer height, so a height waiting for the frame keeps the change.
    const int stored = PHeight();
    chartShown_ = shown;
    chart_->setVisible(shown);
    setMinimumHeight(kMinimumHeight + ChartRoom());
    outerHeight_.Set(stored + ChartRoom());
    LayOut();
}

std::array<int, 4> Tplrs::ColumnWidths() const {
    std::array<int, 4> widths{};
    for (int c = 0; c < kColumns; ++c) {
        widths[static_cast<std::size_t>(c)] = PSG_->columnWidth(c);
    }
    return widths;
}

void Tplrs::ApplyWidthRule() {
    const int w = DetailsWindowWidth(ColumnWidths());
    setMinimumWidth(w);
    setMaximumWidth(w);
    resize(w, height());
}

void Tplrs::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {  // a restore by the system is no new showing
        FormShow();
    }
}

void Tplrs::FormShow() {
    shownBefore_ = true;
    PSG_->horizontalHeader()->setFixedHeight(kHeaderRowHeight);
}

void Tplrs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void Tplrs::FormResize() {
    LayOut();
    PSG_->viewport()->update();
}

bool Tplrs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        PSGMouseUp();
    }
    return QWidget::eventFilter(watched, event);
}

// The widths are only applied here; they are stored at close.
void Tplrs::PSGMouseUp() {
    ApplyWidthRule();
}

void Tplrs::SetCell(int row, int column, const QString& text) {
    if (QTableWidgetItem* item = PSG_->item(row, column)) {
        item->setText(text);
    } else if (!text.isEmpty()) {
        PSG_->setItem(row, column, new QTableWidgetItem(text));
    }
}

void Tplrs::ShowDetails(const std::vector<DetailsRow>& cells, const DetailsSummary& summary,
                        const QString& gameNote) {
    if (!cells.empty()) {
        for (int c = 0; c < kColumns; ++c) {
            const QString header = Shown(cells.front()[static_cast<std::size_t>(c)]);
            if (QTableWidgetItem* item = PSG_->horizontalHeaderItem(c)) {
                item->setText(header);
            } else {
                PSG_->setHorizontalHeaderItem(c, new QTableWidgetItem(header));
            }
        }
    }
    // The whole content is replaced, never added to.
    const int rows = std::max<int>(1, static_cast<int>(cells.size()) - 1);
    PSG_->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const auto index = static_cast<std::size_t>(r) + 1;
        for (int c = 0; c < kColumns; ++c) {
            SetCell(r, c, index < cells.size() ? ShownCell(cells[index], c) : QString());
        }
    }
    const std::array<const std::string*, kSummaryLines> lines{
        &summary.game,   &summary.limits,    &summary.friendlyfire,
        &summary.addons, &summary.anticheat, &summary.version};
    for (int line = 0; line < kSummaryLines; ++line) {
        values_[static_cast<std::size_t>(line)]->setText(
            Shown(*lines[static_cast<std::size_t>(line)]));
    }
    // Added to the shown text: the server's bytes and ours keep their own encodings.
    values_.front()->setText(values_.front()->text() + gameNote);
}

void Tplrs::EmptyValueLabels() {
    for (QLabel* value : values_) {
        value->clear();
    }
}

void Tplrs::ResetDisplay() {
    PSG_->setRowCount(1);
    for (int c = 0; c < kColumns; ++c) {
        SetCell(0, c, QString());
    }
    SetCaptionNote(QString());
}

void Tplrs::SetServerCaption(bool russian, const QString& serverName) {
    setWindowTitle(captionNote_ + DetailsCaption(russian, serverName));
}

void Tplrs::SetCaptionNote(const QString& note) {
    // The caption without the last note: the language switch may have set it anew since.
    QString caption = windowTitle();
    if (!captionNote_.isEmpty() && caption.startsWith(captionNote_)) {
        caption.remove(0, captionNote_.size());
    }
    captionNote_ = note;
    setWindowTitle(captionNote_ + caption);
}

void Tplrs::ShowOver(const QWidget* mainWindow) {
    const QScreen* screen = ScreenOf(mainWindow, this);
    create();
    if (!shownBefore_ && mainWindow != nullptr) {
        const QRect over = mainWindow->frameGeometry();
        const QRect frame = EstimatedFrame(*this, mainWindow);
        QPoint topLeft(over.x() + (over.width() - frame.width()) / 2,
                       over.y() + (over.height() - frame.height()) / 2);
        // The title bar stays on the screen, so the window can always be moved.
        if (screen != nullptr) {
            topLeft.setX(std::max(topLeft.x(), screen->availableGeometry().left()));
            topLeft.setY(std::max(topLeft.y(), screen->availableGeometry().top()));
        }
        MoveFrameTo(*this, topLeft, mainWindow);
    }
    if (isVisible()) {
        raise();
    }
    show();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    const QRect frame = EstimatedFrame(*this, mainWindow);
    if (frame.top() + frame.height() > area.top() + area.height()) {
        const int top = area.top() + area.height() - frame.height() - kScreenBottomRoom;
        MoveFrameTo(*this, QPoint(frame.x(), std::max(top, area.top())), mainWindow);
    }
}

// The grid fills the window above the summary strip and the chart, which keep
// their heights.
void Tplrs::LayOut() {
    const int panelTop = std::max(0, height() - kPanelHeight - ChartRoom());
    PSG_->setGeometry(0, 0, width(), panelTop);
    Panel1_->setGeometry(0, panelTop, width(), kPanelHeight);
    chart_->setGeometry(0, panelTop + kPanelHeight, width(), ServerChart::kHeight);
    // A value may run as far as the window's edge.
    const int valueWidth = std::max(0, width() - kValueLeft - kValueRightMargin);
    for (QLabel* value : values_) {
        value->resize(valueWidth, kLineStep);
    }
}

}  // namespace vistral::ui
