/*
 * Drives the adding, editing and deleting of watch-list entries with scripted answers in place of
 * dialogs. Each table case builds fresh prompts and a fresh StringList, makes one call, then
 * compares the returned flag, the list's snapshot and the prompts shown. The last tests put a grid
 * model and a table view in front, so the position and text acted on come from the selected row
 * through SelectedMonitorEntry. The answers must be queued before the call, as the prompts take
 * them from the front while it runs.
 */
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTableView>
#include <deque>

#include "app/Lang.h"
#include "app/WatchListEditing.h"
#include "ui/ServerGridModel.h"

namespace vistral::app {
namespace {

using Entries = std::vector<std::string>;

// Answers the prompts from a script and records every one shown, by kind.
struct ScriptedPrompts : Prompts {
    // One line per recorded prompt in call order, its kind in front, so comparing the whole list
    // also catches an extra, absent or reordered prompt.
    QStringList shown;
    // An element without a value is a scripted cancel, while an empty string is an accepted but
    // empty field; the callers treat the two differently.
    std::deque<std::optional<QString>> inputs;
    std::deque<bool> confirms;

    void Error(const QString& t) override { shown << "error: " + t; }
    void Warning(const QString& t) override { shown << "warning: " + t; }
    bool Confirm(const QString& t) override {
        shown << "confirm: " + t;
        // A script that has run out answers no, so a question nobody planned for cannot confirm a
        // deletion.
        const bool yes = !confirms.empty() && confirms.front();
        if (!confirms.empty()) {
            confirms.pop_front();
        }
        return yes;
    }
    void Message(const QString& t) override { shown << "message: " + t; }
    std::optional<QString> Input(const QString& caption, const QString& label,
                                 const QString& text) override {
        // The text the field opens with comes last, so the line shows which entry was offered;
        // with an empty field it ends in " | ".
        shown << "input: " + caption + " | " + label + " | " + text;
        if (inputs.empty()) {
            return std::nullopt;
        }
        // Both values are taken out before pop_front destroys the element. The cancel needs its
        // own flag because value_or turns it into an empty answer.
        const bool cancelled = !inputs.front().has_value();
        const QString answer = inputs.front().value_or(QString());
        inputs.pop_front();
        if (cancelled) {
            return std::nullopt;
        }
        return answer;
    }
    std::optional<QString> Password(const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> OpenFile(const QString&, const QString&, const QStringList&) override {
        return std::nullopt;
    }
    void OpenUrl(const QUrl&) override {}
};

const InterfaceTexts& English() {
    return TextsOf(Language::English);
}
const InterfaceTexts& Russian() {
    return TextsOf(Language::Russian);
}

TEST(AddServer, PromptsAddsAndReportsAsTheMenuItemDoes) {
    const QString prompt =
        "input: " + English().sAddServerCaption + " | " + English().sAddressPrompt + " | ";
    struct Case {
        std::optional<QString> answer;
        Entries after;
        QStringList shown;
        // The expected return value. It is true even for a refused address and false only when the
        // answer is empty or cancelled.
        bool cycleSoon;
    };
    const Case cases[] = {
        {QStringLiteral("127.0.0.4:027016"),
         {"127.0.0.10:27015", "127.0.0.4:27016", "127.0.0.9:27015"},
         {prompt},
         true},
        {QStringLiteral("localhost"),
         {"127.0.0.10:27015", "127.0.0.9:27015", "localhost:27015"},
         {prompt},
         true},
        {QStringLiteral("no-such-host.invalid"),
         {"127.0.0.10:27015", "127.0.0.9:27015"},
         {prompt, "message: Input error."},
         true},
        {QStringLiteral("127.0.0.4:65535"),
         {"127.0.0.10:27015", "127.0.0.9:27015"},
         {prompt, "message: Input error."},
         true},
        {QString(), {"127.0.0.9:27015", "127.0.0.10:27015"}, {prompt}, false},
        {std::nullopt, {"127.0.0.9:27015", "127.0.0.10:27015"}, {prompt}, false},
    };
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        prompts.inputs.push_back(c.answer);
        StringList monitor;
        // The start is deliberately out of text order, so the snapshot tells whether the call
        // sorted the list.
        monitor.Assign({"127.0.0.9:27015", "127.0.0.10:27015"});
        const std::string what = c.answer.value_or("cancel").toStdString();
        EXPECT_EQ(AddServer(prompts, English(), monitor), c.cycleSoon) << what;
        EXPECT_EQ(monitor.Snapshot(), c.after) << what;
        EXPECT_EQ(prompts.shown, c.shown) << what;
    }
}

TEST(AddServer, TheTextsFollowTheLanguage) {
    ScriptedPrompts prompts;
    // The .invalid domain is reserved and does not resolve, so this one answer brings up the
    // caption, the label and the error text together.
    prompts.inputs.push_back(QStringLiteral("no-such-host.invalid"));
    StringList monitor;
    AddServer(prompts, Russian(), monitor);
    EXPECT_EQ(prompts.shown, (QStringList{"input: " + Russian().sAddServerCaption + " | " +
                                              Russian().sAddressPrompt + " | ",
                                          "message: " + Russian().sInputError}));
}

TEST(EditServer, PromptsWithTheEntryAndReplacesIt) {
    // The middle entry keeps a port with a leading zero, which shows when an entry is rewritten
    // and when it is left as it was.
    const Entries list{"127.0.0.9:27015", "127.0.0.5:027015", "localhost:27015"};
    const QString label = " | " + English().sAddressPrompt + " | ";
    struct Case {
        MonitorSelection selected;
        std::optional<QString> answer;
        Entries after;
        QStringList shown;
        bool cycleSoon;
    };
    const Case cases[] = {
        {{0, "127.0.0.9:27015"},
         QStringLiteral("127.0.0.3:27020"),
         {"127.0.0.3:27020", "127.0.0.5:027015", "localhost:27015"},
         {"input: Edit" + label + "127.0.0.9:27015"},
         true},
        // Cancel checks the entry again and stores it in its stored form.
        {{1, "127.0.0.5:027015"},
         std::nullopt,
         {"127.0.0.5:27015", "127.0.0.9:27015", "localhost:27015"},
         {"input: Edit" + label + "127.0.0.5:027015"},
         true},
        {{2, "localhost:27015"},
         QStringLiteral("127.0.0.9"),
         {"127.0.0.5:027015", "127.0.0.9:27015"},
         {"input: Edit" + label + "localhost:27015"},
         true},
        {{2, "localhost:27015"},
         QStringLiteral("localhost:0"),
         list,
         {"input: Edit" + label + "localhost:27015", "message: Input error."},
         false},
        {{0, "127.0.0.9:27015"},
         QString(),
         list,
         {"input: Edit" + label + "127.0.0.9:27015"},
         false},
        // An empty row: no prompt at all.
        {{3, ""}, QStringLiteral("127.0.0.3"), list, {}, false},
    };
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        // For the empty row this answer stays in the queue: the call has to return before asking.
        prompts.inputs.push_back(c.answer);
        StringList monitor;
        monitor.Assign(list);
        EXPECT_EQ(EditServer(prompts, English(), monitor, c.selected), c.cycleSoon)
            << c.selected.entry;
        EXPECT_EQ(monitor.Snapshot(), c.after) << c.selected.entry;
        EXPECT_EQ(prompts.shown, c.shown) << c.selected.entry;
    }
}

TEST(DeleteServer, AsksAndDeletesOnYesOnly) {
    // Not in text order, so a deletion that also sorted the list would show: the two entries left
    // must keep their places.
    const Entries list{"127.0.0.9:27015", "localhost:27015", "127.0.0.10:27015"};
    struct Case {
        MonitorSelection selected;
        bool yes;
        Entries after;
        QStringList shown;
        bool cycleSoon;
    };
    const Case cases[] = {
        {{1, "localhost:27015"},
         true,
         {"127.0.0.9:27015", "127.0.0.10:27015"},
         {"confirm: Delete localhost:27015?"},
         true},
        {{1, "localhost:27015"}, false, list, {"confirm: Delete localhost:27015?"}, false},
        // The grid showed an entry the list no longer has.
        {{0, "127.0.0.99:27015"}, true, list, {"confirm: Delete 127.0.0.99:27015?"}, false},
        {{3, ""}, true, list, {}, false},
    };
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        prompts.confirms.push_back(c.yes);
        StringList monitor;
        monitor.Assign(list);
        EXPECT_EQ(DeleteServer(prompts, English(), monitor, c.selected), c.cycleSoon)
            << c.selected.entry;
        EXPECT_EQ(monitor.Snapshot(), c.after) << c.selected.entry;
        EXPECT_EQ(prompts.shown, c.shown) << c.selected.entry;
    }
}

TEST(SelectedMonitorEntry, TheTopRowOfTheSelectionAndItsFirstCell) {
    const Entries monitor{"127.0.0.9:27015", "127.0.0.10:27015", "localhost:27015"};
    ui::ServerGridModel model;
    model.SetContent(MonitorGrid(monitor, {}, GridHeaders{"a", "b", "c", "d", "e", "f"}));
    QTableView sg2;
    // The view does not own the model. Declared first, the model is destroyed after the view that
    // points to it.
    sg2.setModel(&model);

    // No row shown selected: none to act on, not the first.
    EXPECT_EQ(SelectedMonitorEntry(sg2, model).entry, "");
    // This makes row 0 both current and selected; clearSelection then drops only the selection.
    // The row stays current, so reading the current index would wrongly return the first entry.
    sg2.setCurrentIndex(model.index(0, 0));
    sg2.clearSelection();
    EXPECT_EQ(SelectedMonitorEntry(sg2, model).entry, "");

    QItemSelection selection;
    // The lower row is added first, so taking the first range of the selection would give position
    // 2 instead of the top row's 1.
    selection.select(model.index(2, 0), model.index(2, 5));
    selection.select(model.index(1, 0), model.index(1, 5));
    sg2.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const MonitorSelection top = SelectedMonitorEntry(sg2, model);
    EXPECT_EQ(top.position, 1u);
    EXPECT_EQ(top.entry, "127.0.0.10:27015");

    // An empty list shows one empty row: nothing to edit or delete.
    model.SetContent(MonitorGrid({}, {}, GridHeaders{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(SelectedMonitorEntry(sg2, model).entry, "");
}

TEST(SelectedMonitorEntry, EditingTheSelectedRowReplacesThatEntry) {
    StringList monitor;
    monitor.Assign({"127.0.0.9:27015", "127.0.0.10:27015", "localhost:27015"});
    ui::ServerGridModel model;
    model.SetContent(MonitorGrid(monitor.Snapshot(), {}, GridHeaders{}));
    QTableView sg2;
    sg2.setModel(&model);
    // Without the Rows flag only the cell in column 0 is selected, and that one cell is enough to
    // identify the row.
    sg2.selectionModel()->setCurrentIndex(model.index(1, 0), QItemSelectionModel::ClearAndSelect);

    ScriptedPrompts prompts;
    prompts.inputs.push_back(QStringLiteral("127.0.0.11"));
    // The selection is read before EditServer changes the list, so its position and text describe
    // the list as the grid shows it. The new entry gets port 27015 and sorts ahead of 127.0.0.9.
    EXPECT_TRUE(EditServer(prompts, English(), monitor, SelectedMonitorEntry(sg2, model)));
    EXPECT_EQ(monitor.Snapshot(),
              (Entries{"127.0.0.11:27015", "127.0.0.9:27015", "localhost:27015"}));
}

// An entry far too long to be an address (a 10 MB line of the file) is shown
// cut in the prompts, yet the one in the list is the one deleted or edited.
TEST(SelectedMonitorEntry, AHugeEntryIsShownCutAndStillDeletedOrReplaced) {
    const std::string huge(10 * 1024 * 1024, 'h');
    // The expected display text is the first kLongestCellText characters followed by one ellipsis
    // character.
    const QString cut = QString(ui::kLongestCellText, QLatin1Char('h')) + QChar(0x2026);
    // Each pass rebuilds the list, model and view, since either action removes the huge entry the
    // other needs.
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "delete");
        StringList monitor;
        monitor.Assign({"127.0.0.9:27015", huge});
        ui::ServerGridModel model;
        model.SetContent(MonitorGrid(monitor.Snapshot(), {}, GridHeaders{}));
        QTableView sg2;
        sg2.setModel(&model);
        sg2.selectionModel()->setCurrentIndex(model.index(1, 0),
                                              QItemSelectionModel::ClearAndSelect);
        ScriptedPrompts prompts;
        if (edit) {
            prompts.inputs.push_back(QStringLiteral("127.0.0.11"));
            EXPECT_TRUE(EditServer(prompts, English(), monitor, SelectedMonitorEntry(sg2, model)));
            // The huge entry must be gone as a whole. Searching the list for the cut text would
            // match nothing and leave it there.
            EXPECT_EQ(monitor.Snapshot(), (Entries{"127.0.0.11:27015", "127.0.0.9:27015"}));
            EXPECT_EQ(prompts.shown,
                      QStringList{"input: Edit | " + English().sAddressPrompt + " | " + cut});
        } else {
            prompts.confirms.push_back(true);
            EXPECT_TRUE(
                DeleteServer(prompts, English(), monitor, SelectedMonitorEntry(sg2, model)));
            EXPECT_EQ(monitor.Snapshot(), Entries{"127.0.0.9:27015"});
            // The question holds only the cut text, although the full 10 MB entry is the one
            // removed.
            EXPECT_EQ(prompts.shown, QStringList{"confirm: Delete " + cut + "?"});
        }
    }
}

}  // namespace
}  // namespace vistral::app
