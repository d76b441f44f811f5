#include "app/WatchListEditing.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

#include "ui/ServerGridModel.h"

namespace vistral::app {
namespace {

// As the grid shows it: an entry too long to be valid is cut.
QString Shown(const std::string& bytes) {
    return ui::CellShown(bytes);
}

bool Apply(Prompts& prompts, const InterfaceTexts& texts, const WatchListOutcome& outcome) {
    if (outcome.notice == WatchListNotice::InputError) {
        prompts.Message(texts.sInputError);
    }
    return outcome.cycleSoon;
}

}  // namespace

MonitorSelection SelectedMonitorEntry(const QTableView& sg2, const ServerGridModel& model) {
    int top = -1;
    if (const QItemSelectionModel* selection = sg2.selectionModel()) {
        for (const QItemSelectionRange& range : selection->selection()) {
            top = top < 0 ? range.top() : std::min(top, range.top());
        }
        if (top < 0 && selection->currentIndex().isValid()) {
            top = selection->currentIndex().row();
        }
    }
    MonitorSelection selected;
    selected.row = static_cast<std::size_t>(std::max(top, 0)) + 1;
    const auto& grid = model.Content();
    if (selected.row < grid.size()) {
        selected.entry = grid[selected.row][0];
    }
    return selected;
}

bool AddServer(Prompts& prompts, const InterfaceTexts& texts, StringList& monitor,
               const HostResolver& resolve) {
    const std::optional<QString> answer =
        prompts.Input(texts.sAddServerCaption, texts.sAddressPrompt, {});
    const std::string typed = answer ? answer->toStdString() : std::string();
    return Apply(prompts, texts, AddToWatchList(monitor, typed, resolve));
}

bool EditServer(Prompts& prompts, const InterfaceTexts& texts, StringList& monitor,
                const MonitorSelection& selected, const HostResolver& resolve) {
    if (selected.entry.empty()) {
        return false;
    }
    const QString shown = Shown(selected.entry);
    const std::optional<QString> answer =
        prompts.Input(texts.sEditCaption, texts.sAddressPrompt, shown);
    // Cancel, or OK on the text as it stood, keeps the entry's own bytes.
    const std::string typed = !answer || *answer == shown ? selected.entry : answer->toStdString();
    return Apply(prompts, texts,
                 EditInWatchList(monitor, selected.row, selected.entry, typed, resolve));
}

bool DeleteServer(Prompts& prompts, const InterfaceTexts& texts, StringList& monitor,
                  const MonitorSelection& selected) {
    if (selected.entry.empty()) {
        return false;
    }
    if (!prompts.Confirm(texts.sDeleteCaption + Shown(selected.entry) + QStringLiteral("?"))) {
        return false;
    }
    return Apply(prompts, texts, DeleteFromWatchList(monitor, selected.entry));
}

}  // namespace vistral::app
