#include "ui/Pls.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QTableWidget>
#include <algorithm>

#include "ui/FormParts.h"

namespace vistral::ui {
namespace {

constexpr int kColumns = 4;
constexpr int kFirstLineTop = 11;
constexpr int kLineStep = 16;
constexpr int kCaptionRight = 88;  // captions end here, right-aligned
constexpr int kValueLeft = 96;
constexpr int kValueRightMargin = 4;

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

    resize(kDesignWidth, kDesignHeight);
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

void Tplrs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// The grid fills the window above the summary strip, which keeps its height.
void Tplrs::LayOut() {
    const int panelTop = std::max(0, height() - kPanelHeight);
    PSG_->setGeometry(0, 0, width(), panelTop);
    Panel1_->setGeometry(0, panelTop, width(), kPanelHeight);
    // A value may run as far as the window's edge.
    const int valueWidth = std::max(0, width() - kValueLeft - kValueRightMargin);
    for (QLabel* value : values_) {
        value->resize(valueWidth, kLineStep);
    }
}

}  // namespace vistral::ui
