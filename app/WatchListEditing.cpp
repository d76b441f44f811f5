/*
 * Puts the user's prompts around the changes to the watch list. SelectedMonitorEntry supplies the
 * row that EditServer and DeleteServer act on, while AddServer needs no selection. Answers go to
 * the watch-list editor, and Apply turns its outcome into a possible message and the returned
 * flag.
 */
#include "app/WatchListEditing.h"

#include "ui/ServerGridModel.h"
#include "ui/ServerGridView.h"

namespace vistral::app {
namespace {

bool Apply(Prompts& prompts, const InterfaceTexts& texts, const WatchListOutcome& outcome) {
    if (outcome.notice == WatchListNotice::InputError) {
        prompts.Message(texts.sInputError);
    }
    return outcome.cycleSoon;
}

}  // namespace

MonitorSelection SelectedMonitorEntry(const QTableView& sg2, const ServerGridModel& model) {
    // Only a row shown selected: an edit or a delete never falls on a row the
    // user cannot see chosen.
    const int row = ui::HighlightedRow(sg2);
    if (row < 0) {
        return {};
    }
    // The cast to an unsigned type relies on the check above: -1 would become a huge position.
    return MonitorSelection{static_cast<std::size_t>(row),
                            Cell(model.RowAt(row), GridColumn::Address)};
}

bool AddServer(Prompts& prompts, const InterfaceTexts& texts, StringList& monitor,
               const HostResolver& resolve) {
    const std::optional<QString> answer =
        prompts.Input(texts.sAddServerCaption, texts.sAddressPrompt, {});
    // Cancel becomes an empty text, the same as OK on an empty field, so AddToWatchList decides
    // both cases.
    const std::string typed = answer ? answer->toStdString() : std::string();
    return Apply(prompts, texts, AddToWatchList(monitor, typed, resolve));
}

bool EditServer(Prompts& prompts, const InterfaceTexts& texts, StringList& monitor,
                const MonitorSelection& selected, const HostResolver& resolve) {
    if (selected.entry.empty()) {
        return false;
    }
    // The displayed form may differ from the stored bytes, so the answer is compared with this
    // text and not with the entry.
    const QString shown = ui::ShownText::FromCell(selected.entry).Plain();
    const std::optional<QString> answer =
        prompts.Input(texts.sEditCaption, texts.sAddressPrompt, shown);
    // Cancel, or OK on the text as it stood, keeps the entry's own bytes.
    const std::string typed = !answer || *answer == shown ? selected.entry : answer->toStdString();
    return Apply(prompts, texts,
                 EditInWatchList(monitor, selected.position, selected.entry, typed, resolve));
}

bool DeleteServer(Prompts& prompts, const InterfaceTexts& texts, StringList& monitor,
                  const MonitorSelection& selected) {
    if (selected.entry.empty()) {
        return false;
    }
    if (!prompts.Confirm(texts.sDeleteCaption + ui::ShownText::FromCell(selected.entry).Plain() +
                         QStringLiteral("?"))) {
        return false;
    }
    // The stored bytes name the entry to delete; the displayed form serves the question only.
    return Apply(prompts, texts, DeleteFromWatchList(monitor, selected.entry));
}

}  // namespace vistral::app
