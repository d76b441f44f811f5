/*
 * Drives the two game launch dialogs and the anticheat path dialog through their real buttons and
 * fields, over settings kept in plain structs. The settings structs hand out hooks that read and
 * write their own members, so a dialog test opens a form, acts on it while it is modal, and then
 * compares the struct with what should have been stored. The rule tested throughout is when a
 * value is written: typed text on OK, a browsed path at once, nothing through the close box.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "ui/CDpath.h"
#include "ui/SettHL.h"
#include "ui/setthl2.h"

namespace vistral::ui {
namespace {

// A browse answered from here, remembering how it was asked.
struct Browser {
    // Empty means the browse was cancelled, which is also what a test gets when it sets no answer.
    std::optional<QString> answer;
    int calls = 0;
    QString startFolder, fileName;
    QStringList filters;

    // The returned function keeps the address of this Browser, so the Browser must stay in place
    // for as long as a form may call it. The answer is read at the time of the browse, not when
    // the hook is made.
    BrowseFile Hook() {
        return [this](const QString& folder, const QString& file, const QStringList& f) {
            ++calls;
            startFolder = folder;
            fileName = file;
            filters = f;
            return answer;
        };
    }
};

// The settings a game dialog edits, held here.
struct GameSettings {
    QString path = QStringLiteral("/home/me/Games/Half-Life/hl.exe");
    QString parameters = QStringLiteral("-console -stored");
    // Counted apart from the setters, so that a save which changes no value still shows.
    int saves = 0;
    Browser browser;

    // The hooks go in by position: read and write the path, read and write the parameters, save,
    // browse. They reach this object through its address, so the tests declare the settings before
    // the form, which is then destroyed first.
    GameLaunchHooks Hooks() {
        return {[this] { return path; },       [this](const QString& p) { path = p; },
                [this] { return parameters; }, [this](const QString& p) { parameters = p; },
                [this] { ++saves; },           browser.Hook()};
    }
};

struct GameDialogCase {
    const char* name;
    // A factory and not a finished form: the table is built before main() runs, when no
    // QApplication exists yet and no widget may be created. It also gives each pass a new dialog.
    std::function<std::unique_ptr<GameLaunchForm>()> make;
    // What SpeedButton1 must put into Edit1.
    QString defaults;
    QString filter;
};

// A new row here puts another dialog through all the tests that loop over the table.
const GameDialogCase kGameDialogs[] = {
    {"Setth", [] { return std::make_unique<TSetth>(); }, "-console -unsecure -noauth -nomaster",
     "Half-Life (hl.exe hl_linux hl.sh)"},
    {"Setth2", [] { return std::make_unique<TSetth2>(); }, "-console -steam",
     "Half-Life2 (hl2.exe hl2_linux hl2.sh)"},
};

// Runs `inside` while `form` is open modally through Open().
template <typename Form, typename Inside>
int OpenAnd(Form& form, Inside inside) {
    // Open() blocks until the dialog ends, so the actions must be queued before it; the zero timer
    // fires once the dialog's event loop is running.
    QTimer::singleShot(0, &form, [&form, inside] {
        inside();
        // The actions may have ended the dialog already, as OK does. If not, it has to be closed
        // here or Open() would not return.
        if (form.isVisible()) {
            form.close();  // the close box
        }
    });
    return form.Open();
}

TEST(GameLaunchDialogHandlers, OpeningShowsTheStoredPathAndParameters) {
    for (const GameDialogCase& c : kGameDialogs) {
        GameSettings s;
        auto form = c.make();
        form->SetHooks(s.Hooks());
        // A stale text, to prove that opening overwrites the field and does not just find it right
        // by luck.
        form->Edit1()->setText(QStringLiteral("left from before"));
        QString shownPath, shownParameters;
        OpenAnd(*form, [&] {
            shownPath = form->Label2()->text();
            shownParameters = form->Edit1()->text();
            form->Button2()->click();  // OK without changes
        });
        EXPECT_EQ(shownPath, s.path) << c.name;
        EXPECT_EQ(shownParameters, "-console -stored") << c.name;
        EXPECT_EQ(s.parameters, "-console -stored") << c.name;
        // OK saves even though nothing was edited.
        EXPECT_EQ(s.saves, 1) << c.name;
        EXPECT_FALSE(form->isVisible()) << c.name;
    }
}

TEST(GameLaunchDialogHandlers, DefaultFillsTheFieldAndTheCloseBoxStoresNothing) {
    for (const GameDialogCase& c : kGameDialogs) {
        GameSettings s;
        auto form = c.make();
        form->SetHooks(s.Hooks());
        QString afterDefault;
        const int result = OpenAnd(*form, [&] {
            form->SpeedButton1()->click();
            afterDefault = form->Edit1()->text();
        });
        EXPECT_EQ(result, QDialog::Rejected) << c.name;
        EXPECT_EQ(afterDefault, c.defaults) << c.name;
        // The default button changes the field alone; the stored text waits for OK.
        EXPECT_EQ(s.parameters, "-console -stored") << c.name;
        EXPECT_EQ(s.saves, 0) << c.name;

        // Abandoned text is not shown again.
        QString shown;
        // The same form again: it was closed with the defaults in the field, so the stored text
        // can only show if opening reads the hook anew.
        OpenAnd(*form, [&] { shown = form->Edit1()->text(); });
        EXPECT_EQ(shown, "-console -stored") << c.name;
    }
}

TEST(GameLaunchDialogHandlers, OkStoresTheParametersAsTyped) {
    // An empty text, one with outer blanks and inner quotes, and one equal to a default: none may
    // be trimmed, refused or replaced.
    for (const QString& typed : {QString(), QStringLiteral("  +exec \"a b.cfg\"  "),
                                 QStringLiteral("-console -unsecure -noauth -nomaster")}) {
        for (const GameDialogCase& c : kGameDialogs) {
            GameSettings s;
            auto form = c.make();
            form->SetHooks(s.Hooks());
            const int result = OpenAnd(*form, [&] {
                form->Edit1()->setText(typed);
                form->Button2()->click();
            });
            EXPECT_EQ(result, QDialog::Accepted) << c.name;
            EXPECT_EQ(s.parameters, typed) << c.name;
            EXPECT_EQ(s.saves, 1) << c.name;
        }
    }
}

TEST(GameLaunchDialogHandlers, BrowseStoresAChosenPathAndWritesTheSettingsEvenOnCancel) {
    for (const GameDialogCase& c : kGameDialogs) {
        for (const bool cancel : {false, true}) {
            GameSettings s;
            const QString before = s.path;
            s.browser.answer =
                cancel ? std::nullopt : std::optional<QString>("/opt/Half Life/hl_linux");
            auto form = c.make();
            form->SetHooks(s.Hooks());
            QString label;
            OpenAnd(*form, [&] {
                form->Edit1()->setText(QStringLiteral("typed, not confirmed"));
                form->Button1()->click();
                label = form->Label2()->text();
            });
            EXPECT_EQ(s.browser.calls, 1);
            EXPECT_EQ(s.browser.startFolder, "/home/me/Games/Half-Life") << c.name;
            EXPECT_EQ(s.browser.filters, QStringList{c.filter}) << c.name;
            EXPECT_EQ(s.path, cancel ? before : "/opt/Half Life/hl_linux") << c.name;
            EXPECT_EQ(label, s.path) << c.name;
            // This one save comes from the browse itself, as the close box adds none.
            EXPECT_EQ(s.saves, 1) << c.name << cancel;
            EXPECT_EQ(s.parameters, "-console -stored") << "the close box stores no parameters";
        }
    }
}

TEST(GameLaunchDialogHandlers, TheBrowseStartsInTheFolderOfTheStoredPath) {
    // The folder is what precedes the last forward slash, except that a file right under the root
    // gives "/". Without a forward slash there is no folder, so the backslash path gives an empty
    // text.
    const std::pair<QString, QString> cases[] = {
        {"/home/me/hl.exe", "/home/me"},
        {"/hl_linux", "/"},
        {"d:\\valve\\hl.exe", ""},  // the Windows default means nothing here
        {"", ""},
        {"games/hl.sh", "games"},
    };
    for (const auto& [path, folder] : cases) {
        EXPECT_EQ(FolderOf(path), folder) << path.toStdString();
    }
}

struct AnticheatSettings {
    QString cdp = QStringLiteral("/old/cdeath.exe");
    int sets = 0;
    Browser browser;

    AnticheatPathHooks Hooks() {
        return {[this] { return cdp; },
                [this](const QString& p) {
                    // Counts writes, since storing the old value again would leave cdp looking
                    // untouched.
                    ++sets;
                    cdp = p;
                },
                browser.Hook()};
    }
};

TEST(AnticheatPathDialogHandlers, OpeningShowsCdpAndOkStoresTheTextUnchecked) {
    // A path that need not exist, an empty one and one with a trailing blank all have to arrive
    // unaltered.
    for (const QString& typed :
         {QStringLiteral("/nowhere/cdeath.exe"), QString(), QStringLiteral("C:\\CD\\x.exe ")}) {
        AnticheatSettings s;
        TCDF form;
        form.SetHooks(s.Hooks());
        form.Edit1()->setText(QStringLiteral("left from before"));
        QString shown;
        const int result = OpenAnd(form, [&] {
            shown = form.Edit1()->text();
            form.Edit1()->setText(typed);
            form.Button1()->click();
        });
        EXPECT_EQ(shown, "/old/cdeath.exe");
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(s.cdp, typed);
    }
}

TEST(AnticheatPathDialogHandlers, AChosenFileIsStoredAtOnceEvenWhenClosedByTheBox) {
    AnticheatSettings s;
    s.browser.answer = QStringLiteral("/home/me/.wine/drive_c/CD/cdeath.exe");
    TCDF form;
    form.SetHooks(s.Hooks());
    QString field;
    const int result = OpenAnd(form, [&] {
        form.SpeedButton1()->click();
        field = form.Edit1()->text();
    });
    // The result is still Rejected: the path was stored by the browse, not by closing.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(s.cdp, "/home/me/.wine/drive_c/CD/cdeath.exe");
    EXPECT_EQ(field, s.cdp);
    // The browse starts from a fixed place under the home folder, not from the folder of the
    // stored path.
    EXPECT_EQ(s.browser.startFolder, QDir::homePath() + "/.wine/drive_c/Program Files");
    EXPECT_EQ(s.browser.fileName,
              QDir::homePath() + "/.wine/drive_c/Program Files/Cheating-Death/cdeath.exe");
    EXPECT_EQ(s.browser.filters, QStringList{"Cheating Death (cdeath.exe)"});
}

TEST(AnticheatPathDialogHandlers, ACancelledBrowseShowsCdpAgainAndTheCloseBoxStoresNothing) {
    AnticheatSettings s;
    TCDF form;
    form.SetHooks(s.Hooks());
    QString field;
    OpenAnd(form, [&] {
        // Lost on purpose: the cancelled browse puts the stored path back over it.
        form.Edit1()->setText(QStringLiteral("/typed/cdeath.exe"));
        form.SpeedButton1()->click();
        field = form.Edit1()->text();
        form.Edit1()->setText(QStringLiteral("/typed/again.exe"));
    });
    EXPECT_EQ(s.browser.calls, 1);
    EXPECT_EQ(field, "/old/cdeath.exe");
    EXPECT_EQ(s.cdp, "/old/cdeath.exe");
    // Neither the cancelled browse nor the close box called the setter.
    EXPECT_EQ(s.sets, 0);
}

}  // namespace
}  // namespace vistral::ui
