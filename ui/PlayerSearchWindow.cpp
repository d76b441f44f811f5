/*
 * Shows the players a search finds as table rows and passes the user's actions out through hooks.
 * A search starts with Begin, which empties the table; AddResult then appends rows while
 * SetProgress and SetCut update the status line. Each cell carries its caller's result number, so
 * a row can be sorted anywhere and still name the right result when it is activated or picked from
 * the menu. The chosen sort column outlives a search and is applied again to later results.
 */
#include "ui/PlayerSearchWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/GridSortFilter.h"
#include "ui/ShownText.h"

namespace vistral::ui {
namespace {

constexpr int kResultRole = Qt::UserRole;

enum Column { kPlayer, kScore, kServerName, kAddress };

// A result's cell, sorting as its column reads: scores as numbers, addresses
// by their four numbers and port, names as text.
class ResultCell final : public QTableWidgetItem {
  public:
    using QTableWidgetItem::QTableWidgetItem;
    // sortItems calls this for each pair it compares, and both cells are in the same column.
    // Scores go through toInt, so 9 comes before 10, which a text comparison would reverse.
    bool operator<(const QTableWidgetItem& other) const override {
        switch (column()) {
            case kScore:
                return data(Qt::DisplayRole).toInt() < other.data(Qt::DisplayRole).toInt();
            case kAddress: {
                const CellOrder order = CompareCells(GridColumn::Address, text().toStdString(),
                                                     other.text().toStdString());
                // A nonzero unknown settles the order by itself: with unknown 1 and compare 1 this
                // cell still counts as the smaller. Only at zero does compare decide.
                return order.unknown != 0 ? order.unknown > 0 : order.compare < 0;
            }
            default:
                return text().localeAwareCompare(other.text()) < 0;
        }
    }
};

// Keeps the value as a QVariant, so a score stays a number for sorting. The table takes ownership
// once the caller passes the cell to setItem.
QTableWidgetItem* Cell(const QVariant& value, int result) {
    auto* item = new ResultCell;
    item->setData(Qt::DisplayRole, value);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(kResultRole, result);
    return item;
}

}  // namespace

PlayerSearchWindow::PlayerSearchWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FindPlayer"));
    resize(560, 360);
    Label1_ = new QLabel(this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    FindText_ = new QLineEdit(this);
    FindText_->setObjectName(QStringLiteral("FindText"));
    FindButton_ = new QPushButton(this);
    FindButton_->setObjectName(QStringLiteral("FindButton"));
    FindButton_->setDefault(true);
    Results_ = new QTableWidget(0, 4, this);
    Results_->setObjectName(QStringLiteral("Results"));
    Results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    Results_->setSelectionMode(QAbstractItemView::SingleSelection);
    Results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Results_->verticalHeader()->hide();
    Results_->setWordWrap(false);
    Results_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    Results_->horizontalHeader()->setStretchLastSection(true);
    Results_->setColumnWidth(0, 150);
    Results_->setColumnWidth(1, 50);
    Results_->setColumnWidth(2, 190);
    // A click on a header sorts by that column, up then down. Results that
    // come in later are sorted in once the batch is in.
    QHeaderView* header = Results_->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        // The first click on column 1 sorts ascending, the second descending, the third ascending
        // again; a click on another column starts at ascending. The initial sortColumn_ of -1
        // matches no header, so the first click is never taken for a repeat.
        const bool up = column != sortColumn_ || sortOrder_ == Qt::DescendingOrder;
        sortColumn_ = column;
        sortOrder_ = up ? Qt::AscendingOrder : Qt::DescendingOrder;
        header->setSortIndicator(sortColumn_, sortOrder_);
        header->setSortIndicatorShown(true);
        Results_->sortItems(sortColumn_, sortOrder_);
    });
    Status_ = new QLabel(this);
    Status_->setObjectName(QStringLiteral("Status"));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(Label1_);
    top->addWidget(FindText_, 1);
    top->addWidget(FindButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Results_, 1);
    layout->addWidget(Status_);

    // The hook is looked up at each click or Return, so SetHooks may be called after construction;
    // without a hook nothing happens.
    const auto search = [this] {
        if (hooks_.search) {
            hooks_.search(FindText_->text());
        }
    };
    connect(FindButton_, &QPushButton::clicked, this, search);
    connect(FindText_, &QLineEdit::returnPressed, this, search);
    // A double click or Return on a row.
    connect(Results_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Activated(index.row()); });
    AddFriend_ = new QAction(this);
    AddFriend_->setObjectName(QStringLiteral("AddFriend"));
    // With this policy the table builds its context menu from its own actions, in the order they
    // are added.
    Results_->setContextMenuPolicy(Qt::ActionsContextMenu);
    Results_->addAction(AddFriend_);
    AddWatch_ = new QAction(this);
    AddWatch_->setObjectName(QStringLiteral("AddWatch"));
    Results_->addAction(AddWatch_);
    // The result of the selected row to a hook, where one is set.
    for (auto [item, hook] :
         {std::pair{AddFriend_, &Hooks::addFriend}, std::pair{AddWatch_, &Hooks::addToWatchList}}) {
        // The init capture copies the member pointer out of the structured binding, as the loop
        // variable is gone by the time the action fires.
        connect(item, &QAction::triggered, this, [this, hook = hook] {
            const QTableWidgetItem* selected = Results_->item(Results_->currentRow(), 0);
            // With no current row, currentRow is -1 and item returns null, so the action does
            // nothing.
            if (selected && hooks_.*hook) {
                (hooks_.*hook)(selected->data(kResultRole).toInt());
            }
        });
    }
}

// Call this before Begin: the status line is built from the kept copy, and an empty template has
// no places for the counts.
void PlayerSearchWindow::SetTexts(const PlayerSearchTexts& texts) {
    texts_ = texts;
    AddFriend_->setText(texts.addFriend);
    AddWatch_->setText(texts.addToWatchList);
    Results_->setHorizontalHeaderLabels(
        {texts.player, texts.score, texts.serverName, texts.address});
}

void PlayerSearchWindow::Begin(int servers) {
    // Dropping the rows deletes their cells, and the sort choice stays. cut_ is cleared before
    // SetProgress redraws the status, or the old note would show again.
    Results_->setRowCount(0);
    cut_ = false;
    SetProgress(0, servers);
}

void PlayerSearchWindow::AddResult(int result, const std::string& playerName, int score,
                                   const std::string& serverName, const QString& address) {
    const int row = Results_->rowCount();
    // The table's automatic sorting is left off, so row stays valid while its four cells are
    // filled in; with it on, the row could move after the first one.
    Results_->insertRow(row);
    Results_->setItem(row, kPlayer, Cell(ShownText::FromPlayerName(playerName).Plain(), result));
    auto* scoreCell = Cell(score, result);
    scoreCell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Results_->setItem(row, kScore, scoreCell);
    Results_->setItem(row, kServerName, Cell(ShownText::FromCell(serverName).Plain(), result));
    Results_->setItem(row, kAddress, Cell(address, result));
    // Selecting the first result gives the menu's actions a row to work on without a click.
    if (row == 0) {
        Results_->selectRow(0);
    }
    // The zero timer fires once control returns to the event loop, so 200 results added in one go
    // cost one sort, not 200. The flag keeps a second timer from being queued meanwhile. Without a
    // chosen column, arrival order stands.
    if (sortColumn_ >= 0 && !sortQueued_) {
        sortQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            sortQueued_ = false;
            Results_->sortItems(sortColumn_, sortOrder_);
        });
    }
}

void PlayerSearchWindow::SetProgress(int answered, int servers) {
    answered_ = answered;
    servers_ = servers;
    ShowStatus();
}

void PlayerSearchWindow::SetCut() {
    cut_ = true;
    ShowStatus();
}

void PlayerSearchWindow::ShowStatus() {
    // For 3 of 40 servers the line reads "3 of 40 servers answered", and once cut "; first 5,000
    // players shown" follows.
    QString text = texts_.answered.arg(answered_).arg(servers_);
    if (cut_) {
        text += QStringLiteral("; ") + texts_.firstShown;
    }
    Status_->setText(text);
}

// The row is the one on display, and the number comes from its cell, so sorting cannot make it
// join another result.
void PlayerSearchWindow::Activated(int row) {
    const QTableWidgetItem* item = Results_->item(row, 0);
    if (item && hooks_.join) {
        hooks_.join(item->data(kResultRole).toInt());
    }
}

}  // namespace vistral::ui
