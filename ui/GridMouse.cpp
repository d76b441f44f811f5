/*
 * Event filters on the viewports of the two grids and of their headers turn a press into a row
 * selection and a release into a copy of the column widths. Each filter acts first and then lets
 * the event go on to the grid or header. A selection model of its own keeps a grid from losing its
 * selected row to a click. The filter objects are held by their parent grid alone, which deletes
 * them with itself.
 */
#include "ui/GridMouse.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>
#include <utility>

#include "ui/GridGeometry.h"

namespace vistral::ui {
namespace {

void SelectRow(QTableView* grid, const QModelIndex& index) {
    if (QItemSelectionModel* selection = grid->selectionModel()) {
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

// In a single-selection view a click below the rows, or a Ctrl-click on the
// selected row, would leave no row selected; the grids always keep one.
class RowKeepingSelection final : public QItemSelectionModel {
  public:
    using QItemSelectionModel::QItemSelectionModel;
    using QItemSelectionModel::select;

    // ClearAndSelect contains Select, so with an empty selection it is dropped before it can clear
    // the old row. A plain Clear carries neither flag and still empties the selection. The second
    // using line keeps the overload for a single index visible, which this override would
    // otherwise hide.
    void select(const QItemSelection& selection, SelectionFlags command) override {
        if (command.testFlag(Deselect) || (command.testFlag(Select) && selection.isEmpty())) {
            return;
        }
        QItemSelectionModel::select(selection, command);
    }
};

class PressWatch final : public QObject {
  public:
    PressWatch(QTableView* grid, std::function<void()> pressed)
        : QObject(grid), grid_(grid), pressed_(std::move(pressed)) {
        // Mouse events arrive at a viewport, not at the table itself, and the header is a view
        // with a viewport of its own.
        grid_->viewport()->installEventFilter(this);
        grid_->horizontalHeader()->viewport()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            if (watched == grid_->viewport()) {
                const QModelIndex index =
                    grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                if (index.isValid()) {
                    SelectRow(grid_, index);
                }
            }
            // Called after the selection, so the callback already finds the pressed row current.
            if (pressed_) {
                pressed_();
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QTableView* grid_;
    std::function<void()> pressed_;
};

class ReleaseWatch final : public QObject {
  public:
    ReleaseWatch(QTableView* SG, QTableView* sg2, std::function<void(int)> setWindowWidth)
        : QObject(SG), SG_(SG), sg2_(sg2), setWindowWidth_(std::move(setWindowWidth)) {
        for (QTableView* grid : {SG, sg2}) {
            grid->viewport()->installEventFilter(this);
            grid->horizontalHeader()->viewport()->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter belongs to SG, but either grid may be destroyed first; its pointer is then
        // null and nothing is synced.
        if (event->type() == QEvent::MouseButtonRelease && SG_ && sg2_) {
            // Only the four viewports of the two grids carry this filter, so what is not SG's is
            // sg2's.
            const QTableView* from = Owns(SG_, watched) ? SG_.data() : sg2_.data();
            const int width = SyncServerGridColumns(from, SG_, sg2_);
            if (setWindowWidth_) {
                setWindowWidth_(width);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static bool Owns(const QTableView* grid, const QObject* watched) {
        return watched == grid->viewport() || watched == grid->horizontalHeader()->viewport();
    }

    QPointer<QTableView> SG_;
    QPointer<QTableView> sg2_;
    std::function<void(int)> setWindowWidth_;
};

}  // namespace

void InstallServerGridPress(QTableView* grid, std::function<void()> pressed) {
    QItemSelectionModel* previous = grid->selectionModel();
    grid->setSelectionModel(new RowKeepingSelection(grid->model(), grid));
    // setSelectionModel leaves the model it replaces alive. It is deleted here only if the grid
    // owns it, and not before control returns to the event loop.
    if (previous && previous->parent() == grid) {
        previous->deleteLater();
    }
    new PressWatch(grid, std::move(pressed));
}

void RaiseIfVisible(QWidget* window) {
    if (window && window->isVisible()) {
        window->raise();
    }
}

// A section already includes its grid line, so none is added here, unlike in MainWindowWidth: six
// sections of 50 give 16 + 300 = 316, as six stored widths of 49 do there.
int SyncServerGridColumns(const QTableView* from, QTableView* SG, QTableView* sg2) {
    int width = kScrollBarWidth;
    for (int i = 0; i < kVisibleColumns; ++i) {
        const int section = from->columnWidth(i);  // the column and its grid line
        SG->setColumnWidth(i, section);
        sg2->setColumnWidth(i, section);
        width += section;
    }
    return width;
}

void InstallColumnWidthSync(QTableView* SG, QTableView* sg2,
                            std::function<void(int)> setWindowWidth) {
    new ReleaseWatch(SG, sg2, std::move(setWindowWidth));
}

}  // namespace vistral::ui
