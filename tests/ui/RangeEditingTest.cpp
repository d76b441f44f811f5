/*
 * Tests a RangeEditing bound to a TSett form, where the range is a SweepRange of six texts and an
 * everySubnet flag. Typed texts reach the store hook only through OK, pressed by mouse or by
 * Return, and only if they pass a strict check for plain decimal numbers. Choosing an entry of the
 * networks menu fills the same fields and the tick but stores nothing, so it too needs OK. The
 * remaining tests cover how the dialog is centred and what it does without networks.
 */
#include "ui/RangeEditing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <arpa/inet.h>
#include <QPushButton>
#include <QTimer>

#include "ui/setts.h"

namespace vistral::ui {
namespace {

// The dialog over settings held here, counting what it asks of the window.
struct RangeFixture {
    // The last member is everySubnet, which belongs to the EverySubnet tick box.
    SweepRange stored{"10", "0", "0", "92", "1", "50", false};
    int inputErrors = 0;
    int closings = 0;
    int stores = 0;
    TSett form;
    // Must follow the form and the members its hooks use: it is built from the form and has to be
    // destroyed before it.
    RangeEditing dialog{form, RangeEditing::Hooks{
                                  [this] { return stored; },
                                  [this](const SweepRange& s) {
                                      ++stores;
                                      stored = s;
                                  },
                                  [this] { ++inputErrors; },
                                  [this] { ++closings; },
                              }};

    // Sets the six texts only and leaves the EverySubnet box as it is.
    void Type(const SweepRange& s) {
        form.Edit1()->setText(QString::fromStdString(s.ip1));
        form.Edit2()->setText(QString::fromStdString(s.ip2));
        form.subF()->setText(QString::fromStdString(s.subF));
        form.subT()->setText(QString::fromStdString(s.subT));
        form.compF()->setText(QString::fromStdString(s.compF));
        form.compT()->setText(QString::fromStdString(s.compT));
    }
};

TEST(RangeDialogHandlers, ShowingFillsTheFieldsAndTheSummary) {
    RangeFixture f;
    f.form.show();
    EXPECT_EQ(f.dialog.Typed(), f.stored);
    EXPECT_EQ(f.form.Label9()->text(), "10.0.(0...92).(1...50)");
    // The summary shows the stored range, not what is being typed.
    f.form.subT()->setText("7");
    EXPECT_EQ(f.form.Label9()->text(), "10.0.(0...92).(1...50)");
    f.form.close();
}

TEST(RangeDialogHandlers, OkStoresAValidRangeAsTypedAndCloses) {
    // The edges of what OK takes: 1 and 254 for ip1, compF and compT, 0 and 254 for ip2, subF and
    // subT. A lone "0" is fine, although a leading zero is not.
    const SweepRange cases[] = {
        {"127", "0", "50", "10", "1", "254"},  // first above last
        {"1", "0", "0", "0", "1", "1"},
        {"254", "254", "254", "254", "254", "254"},
    };
    for (const auto& typed : cases) {
        RangeFixture f;
        f.form.show();
        f.Type(typed);
        f.form.Button1()->click();
        EXPECT_EQ(f.stored, typed) << typed.subF;
        EXPECT_EQ(f.stores, 1);
        EXPECT_EQ(f.inputErrors, 0);
        EXPECT_EQ(f.closings, 1);
        EXPECT_FALSE(f.form.isVisible());
    }
}

TEST(RangeDialogHandlers, OkOnAnInvalidRangeReportsAndStaysOpen) {
    // The first rows break the limits or are no numbers; the later ones have values within the
    // limits but are written wrongly. "010" shows why that matters: inet_addr reads a leading zero
    // as octal, so it would mean 8. The last row holds an Arabic-Indic digit, which counts as a
    // digit in Unicode but not here.
    const SweepRange cases[] = {
        {"0", "0", "0", "92", "1", "50"},
        {"255", "0", "0", "92", "1", "50"},
        {"10", "255", "0", "92", "1", "50"},
        {"10", "0", "255", "92", "1", "50"},
        {"10", "0", "0", "255", "1", "50"},
        {"10", "0", "0", "92", "0", "50"},
        {"10", "0", "0", "92", "1", "0"},
        {"10", "0", "0", "92", "1", "255"},
        {"", "0", "0", "92", "1", "50"},
        {"10", "0", "x", "92", "1", "50"},
        {"10", "0", "0", "92", "1", "5O"},
        // Digits only: blanks, signs and leading zeros would reach the address as typed.
        {"127 ", "0", "0", "92", "1", "50"},
        {" 127", "0", "0", "92", "1", "50"},
        {"127", "0 ", "0", "92", "1", "50"},
        {"127", "0", "0", "92", "1", " 50"},
        {"127", "0", "+3", "92", "1", "50"},
        {"127", "0", "0", "-0", "1", "50"},
        {"127", "0", "03", "92", "1", "50"},
        {"010", "0", "0", "92", "1", "50"},
        {"1 27", "0", "0", "92", "1", "50"},
        {"127", "0", "0", "92", "1", "5\t"},
        {"1٢7", "0", "0", "92", "1", "50"},
    };
    for (const auto& typed : cases) {
        RangeFixture f;
        const SweepRange before = f.stored;
        f.form.show();
        f.Type(typed);
        f.form.Button1()->click();
        EXPECT_EQ(f.inputErrors, 1);
        EXPECT_EQ(f.stores, 0);
        EXPECT_EQ(f.stored, before);
        EXPECT_EQ(f.closings, 0);
        EXPECT_TRUE(f.form.isVisible());
        // Typed() must give back the texts untrimmed, or the blanks in these rows would be lost
        // before the check sees them.
        EXPECT_EQ(f.dialog.Typed(), typed) << "the typed texts stay";
        f.form.close();
    }
}

TEST(RangeDialogHandlers, CancelAndTheCloseBoxStoreNothingButHandTheTimerBack) {
    for (const bool byCloseBox : {false, true}) {
        RangeFixture f;
        const SweepRange before = f.stored;
        f.form.show();
        // Would pass the check, so only the way of closing keeps it from being stored.
        f.Type({"127", "0", "1", "2", "3", "4"});
        if (byCloseBox) {
            f.form.close();
        } else {
            f.form.Button2()->click();
        }
        EXPECT_EQ(f.stored, before);
        EXPECT_EQ(f.stores, 0);
        EXPECT_EQ(f.closings, 1);
        EXPECT_FALSE(f.form.isVisible());
    }
}

TEST(RangeDialogHandlers, OpeningAgainShowsWhatWasLastStored) {
    RangeFixture f;
    // Modally, as the menu item opens it; the first showing stores a new range.
    QTimer::singleShot(0, &f.form, [&] {
        f.Type({"127", "0", "5", "9", "2", "30"});
        f.form.Button1()->click();
    });
    // The action above is queued first because Exec() does not return before the dialog ends.
    f.dialog.Exec();
    EXPECT_EQ(f.closings, 1);

    QTimer::singleShot(0, &f.form, [&] {
        EXPECT_EQ(f.dialog.Typed(), (SweepRange{"127", "0", "5", "9", "2", "30", false}));
        EXPECT_EQ(f.form.Label9()->text(), "127.0.(5...9).(2...30)");
        f.Type({"0", "0", "0", "0", "0", "0"});
        f.form.Button2()->click();
    });
    f.dialog.Exec();
    // One closing for OK and one for Cancel.
    EXPECT_EQ(f.closings, 2);
    EXPECT_EQ(f.stored, (SweepRange{"127", "0", "5", "9", "2", "30", false}));
}

// Sends the key straight to the widget, so the test does not depend on the window system giving
// the window focus. Qt passes a key event that a widget ignores on to its parent, which lets a
// field's Return reach the dialog. The press may already have hidden the form, but the widget
// still exists for the release.
void PressKey(QWidget* focused, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(focused, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(focused, &release);
}

TEST(RangeDialogKeys, ReturnInAnyFieldPressesOk) {
    RangeFixture f;
    QLineEdit* fields[] = {f.form.Edit1(), f.form.Edit2(), f.form.subF(),
                           f.form.subT(),  f.form.compF(), f.form.compT()};
    for (QLineEdit* field : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        // One fixture serves all six fields, so the counts start anew each time. From the second
        // field on, the stored range already equals the typed one, and only the count of stores
        // proves that Return worked.
        f.stores = f.inputErrors = f.closings = 0;
        f.form.show();
        f.Type({"127", "0", "5", "9", "2", "30"});
        field->setFocus();
        PressKey(field, Qt::Key_Return);
        EXPECT_EQ(f.stores, 1);
        EXPECT_EQ(f.stored, (SweepRange{"127", "0", "5", "9", "2", "30", false}));
        EXPECT_FALSE(f.form.isVisible());
    }
    // Return on invalid input is the same OK: the error, and the dialog stays.
    f.stores = 0;
    f.form.show();
    f.Type({"127 ", "0", "5", "9", "2", "30"});
    // Key_Enter is the key on the number pad; the loop above used Key_Return.
    PressKey(f.form.Edit1(), Qt::Key_Enter);
    // Counts this one error alone, since the loop left the counter at zero.
    EXPECT_EQ(f.inputErrors, 1);
    EXPECT_EQ(f.stores, 0);
    EXPECT_TRUE(f.form.isVisible());
    f.form.close();
}

TEST(RangeDialogPlace, CentredOnTheMainWindow) {
    QWidget main;
    main.setGeometry(100, 100, 640, 230);
    main.show();
    // Taken after show(), and with the window frame, because the form's position is compared by
    // its frame too.
    const QRect over = main.frameGeometry();
    // Half the difference in size on each axis, in whole pixels. With a main frame at (100, 100)
    // of 640 by 230 and a form of 400 by 330, x is 100 + 240 / 2 = 220 and y is 100 - 100 / 2 =
    // 50: a taller form starts above the main window.
    const auto centred = [&](const QWidget& form) {
        const QRect frame = form.frameGeometry();
        return QPoint(over.x() + (over.width() - frame.width()) / 2,
                      over.y() + (over.height() - frame.height()) / 2);
    };

    // Given the main window, and as the form's parent.
    RangeFixture f;
    QPoint at;
    // The place has to be read while the dialog is open, before Cancel ends it.
    QTimer::singleShot(0, &f.form, [&] {
        at = f.form.frameGeometry().topLeft();
        f.form.Button2()->click();
    });
    f.dialog.Exec(&main);
    EXPECT_EQ(at, centred(f.form));

    // Declared after main so that it is destroyed first; otherwise main would delete a child that
    // lives on the stack.
    TSett child(&main);
    // No hooks at all: showing, cancelling and placing must manage without them. Exec() gets no
    // window below, so the place has to come from the parent.
    RangeEditing dialog(child, {});
    QTimer::singleShot(0, &child, [&] {
        at = child.frameGeometry().topLeft();
        child.Button2()->click();
    });
    dialog.Exec();
    EXPECT_EQ(at, centred(child));
}

// The networks menu as the user opens it: made anew from the networks in force.
QList<QAction*> OpenNetworksMenu(TSett& form) {
    QMenu* menu = form.Nets()->menu();
    // The signal is sent by hand, which fills the menu without popping it up and waiting for a
    // choice.
    emit menu->aboutToShow();
    return menu->actions();
}

TEST(RangeDialogNetworks, ChoosingANetworkFillsTheFieldsAsFarAsTheyReach) {
    struct Case {
        const char* address;
        int prefix;
        SweepRange fields;
        bool clipped;
    };
    const Case cases[] = {
        {"198.18.1.77", 24, {"198", "18", "1", "1", "1", "254", false}, false},
        // Wider: every subnet ticked; .0 and .255 inside the network are hosts.
        {"198.18.4.9", 23, {"198", "18", "4", "5", "1", "254", true}, true},
        {"198.19.200.1", 16, {"198", "19", "0", "254", "1", "254", true}, true},
        {"198.18.0.3", 15, {"198", "18", "0", "254", "1", "254", true}, true},
        {"198.18.3.5", 30, {"198", "18", "3", "3", "5", "6", false}, false},
        {"198.18.3.130", 25, {"198", "18", "3", "3", "129", "254", false}, false},
        {"198.18.3.7", 32, {"198", "18", "3", "3", "7", "7", false}, false},
        {"198.18.3.6", 31, {"198", "18", "3", "3", "6", "7", false}, false},
    };
    std::vector<LocalNetwork> networks;
    for (const Case& c : cases) {
        // Named by position, if0, if1 and so on, which the menu texts below rely on. inet_addr
        // gives the address in network byte order.
        networks.push_back(
            {"if" + std::to_string(networks.size()), inet_addr(c.address), c.prefix, std::nullopt});
    }
    RangeFixture f;
    // Refers to the local list, which is declared before the fixture and so outlives it.
    f.dialog.SetNetworkSource([&] { return networks; });
    f.form.show();
    const SweepRange shown = f.dialog.Typed();
    const QList<QAction*> items = OpenNetworksMenu(f.form);
    // Fatal on a mismatch, since the entries are then used by index.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(cases)));
    EXPECT_EQ(items[0]->text(), "198.18.1.0/24  if0");
    EXPECT_EQ(items[1]->text(), "198.18.4.0/23  if1");
    EXPECT_EQ(items[6]->text(), "198.18.3.7/32  if6");
    // Opening the menu changes nothing.
    EXPECT_EQ(f.dialog.Typed(), shown);
    EXPECT_FALSE(f.form.NetsClipped()->isVisibleTo(&f.form));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].address + std::string("/") + std::to_string(cases[i].prefix));
        // The entries stay usable because the menu is not opened again. Wide networks come before
        // narrow ones, so the tick and the clipped note must be cleared as well as set.
        items[static_cast<qsizetype>(i)]->trigger();
        EXPECT_EQ(f.dialog.Typed(), cases[i].fields);
        EXPECT_EQ(f.form.NetsClipped()->isVisibleTo(&f.form), cases[i].clipped);
        EXPECT_EQ(f.form.EverySubnet()->isChecked(), cases[i].fields.everySubnet);
        // The note says which subnets the sweep takes.
        EXPECT_EQ(f.form.findChild<QLabel*>("EveryNote")->isVisibleTo(&f.form),
                  cases[i].fields.everySubnet);
        EXPECT_EQ(f.form.findChild<QLabel*>("StepNote")->isVisibleTo(&f.form),
                  !cases[i].fields.everySubnet);
        // Whatever the menu fills in has to pass the same check as typed text.
        EXPECT_TRUE(RangeAcceptedOf(f.dialog.Typed()));
        // Only OK stores, and the summary keeps showing what is stored.
        EXPECT_EQ(f.stores, 0);
        EXPECT_EQ(f.form.Label9()->text(), "10.0.(0...92).(1...50)");
    }
    // OK stores the tick with the range.
    items[1]->trigger();
    // The /23 entry was chosen again just before, because the last one in the loop had cleared the
    // tick.
    f.form.Button1()->click();
    EXPECT_TRUE(f.stored.everySubnet);
    // A new showing shows what is stored.
    f.stored.everySubnet = false;
    // The form was closed with the tick and the clipped note on; showing it must reset both, as
    // the stored flag was changed meanwhile.
    f.form.show();
    EXPECT_FALSE(f.form.EverySubnet()->isChecked());
    EXPECT_EQ(f.dialog.Typed(), f.stored);
    EXPECT_FALSE(f.form.NetsClipped()->isVisibleTo(&f.form));
    f.form.close();
}

TEST(RangeDialogNetworks, WithoutNetworksTheMenuOffersNothing) {
    RangeFixture f;
    f.dialog.SetNetworkSource([] { return std::vector<LocalNetwork>{}; });
    f.form.show();
    const QList<QAction*> items = OpenNetworksMenu(f.form);
    // An empty list still gives one entry, which is disabled.
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0]->isEnabled());
    // Qt ignores a trigger on a disabled action, so the fields keep the stored range.
    items[0]->trigger();
    EXPECT_EQ(f.dialog.Typed(), f.stored);
    f.form.close();
}

}  // namespace
}  // namespace vistral::ui
