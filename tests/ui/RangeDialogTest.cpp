/*
 * Tests a RangeDialog bound to a TSett form, with the stored range and the counters held in a
 * fixture. Showing the form copies the stored range into the six fields and the summary; OK checks
 * the typed texts and either stores them and closes, or reports an error and stays open. Cancel
 * and the close box drop the texts. The closing hook must run once for each showing that ends,
 * whichever way it ends.
 */
#include "ui/RangeDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/setts.h"

namespace vistral::ui {
namespace {

// The dialog over settings held here, counting what it asks of the window.
struct RangeFixture {
    // Order: ip1, ip2, subF, subT, compF, compT. This reads as 10.0, subnets 0 to 92, last number
    // 1 to 50.
    RangeSettings stored{"10", "0", "0", "92", "1", "50"};
    int inputErrors = 0;
    int closings = 0;
    int stores = 0;
    TSett form;
    // Declared after the form it is given and after the members its hooks use, so it is built last
    // and destroyed first. The hooks hold the fixture's address, so a fixture must not be copied
    // or moved.
    RangeDialog dialog{form, RangeDialog::Hooks{
                                 [this] { return stored; },
                                 [this](const RangeSettings& s) {
                                     ++stores;
                                     stored = s;
                                 },
                                 [this] { ++inputErrors; },
                                 [this] { ++closings; },
                             }};

    // Fills the fields as a user would; nothing is stored until OK.
    void Type(const RangeSettings& s) {
        form.Edit1()->setText(s.ip1);
        form.Edit2()->setText(s.ip2);
        form.subF()->setText(s.subF);
        form.subT()->setText(s.subT);
        form.compF()->setText(s.compF);
        form.compT()->setText(s.compT);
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
    // The limits are part of the rule: ip1, compF and compT go from 1 to 254, ip2, subF and subT
    // from 0 to 254. A first value above the last, such as 50 to 10, is accepted and not swapped.
    const RangeSettings cases[] = {
        {"127", "0", "50", "10", "1", "254"},  // first above last
        {"1", "0", "0", "0", "1", "1"},
        {"254", "254", "254", "254", "254", "254"},
        {"127", "0", "+3", "03", "1", "1"},  // kept as typed
    };
    for (const auto& typed : cases) {
        RangeFixture f;
        f.form.show();
        f.Type(typed);
        f.form.Button1()->click();
        EXPECT_EQ(f.stored, typed) << typed.subF.toStdString();
        EXPECT_EQ(f.stores, 1);
        EXPECT_EQ(f.inputErrors, 0);
        EXPECT_EQ(f.closings, 1);
        EXPECT_FALSE(f.form.isVisible());
    }
}

TEST(RangeDialogHandlers, OkOnAnInvalidRangeReportsAndStaysOpen) {
    // Each row spoils one field of the valid 10.0.(0...92).(1...50), so a row that gets stored
    // points to the check that failed. The last row ends in a letter O, not a zero.
    const RangeSettings cases[] = {
        {"0", "0", "0", "92", "1", "50"},    {"255", "0", "0", "92", "1", "50"},
        {"10", "255", "0", "92", "1", "50"}, {"10", "0", "255", "92", "1", "50"},
        {"10", "0", "0", "255", "1", "50"},  {"10", "0", "0", "92", "0", "50"},
        {"10", "0", "0", "92", "1", "0"},    {"10", "0", "0", "92", "1", "255"},
        {"", "0", "0", "92", "1", "50"},     {"10", "0", "x", "92", "1", "50"},
        {"10", "0", "0", "92", "1", "5O"},
    };
    for (const auto& typed : cases) {
        RangeFixture f;
        const RangeSettings before = f.stored;
        f.form.show();
        f.Type(typed);
        f.form.Button1()->click();
        EXPECT_EQ(f.inputErrors, 1);
        EXPECT_EQ(f.stores, 0);
        EXPECT_EQ(f.stored, before);
        // The closing hook must wait, as the dialog is still open.
        EXPECT_EQ(f.closings, 0);
        EXPECT_TRUE(f.form.isVisible());
        EXPECT_EQ(f.dialog.Typed(), typed) << "the typed texts stay";
        f.form.close();
    }
}

TEST(RangeDialogHandlers, CancelAndTheCloseBoxStoreNothingButHandTheTimerBack) {
    for (const bool byCloseBox : {false, true}) {
        RangeFixture f;
        const RangeSettings before = f.stored;
        f.form.show();
        // A valid range, so that it is dropped because of how the dialog ends and not because it
        // was refused.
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
    // Blocks until the queued click on OK ends the dialog, which is why the timer is set first.
    f.dialog.Exec();
    EXPECT_EQ(f.closings, 1);

    QTimer::singleShot(0, &f.form, [&] {
        EXPECT_EQ(f.dialog.Typed(), (RangeSettings{"127", "0", "5", "9", "2", "30"}));
        EXPECT_EQ(f.form.Label9()->text(), "127.0.(5...9).(2...30)");
        // OK would refuse these for ip1 = 0; Cancel has to leave the stored range as it was.
        f.Type({"0", "0", "0", "0", "0", "0"});
        f.form.Button2()->click();
    });
    f.dialog.Exec();
    EXPECT_EQ(f.closings, 2);
    EXPECT_EQ(f.stored, (RangeSettings{"127", "0", "5", "9", "2", "30"}));
}

}  // namespace
}  // namespace vistral::ui
