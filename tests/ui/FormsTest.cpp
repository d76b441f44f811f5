// The dialogs as designed: their components by name, their design captions,
// sizes, window kinds and colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "FormHelpers.h"
#include "ui/CDpath.h"
#include "ui/MyAbout.h"
#include "ui/Pls.h"
#include "ui/SettHL.h"
#include "ui/setthl2.h"
#include "ui/setts.h"

namespace vistral::ui {
namespace {

using test::CaptionOf;
using test::OnlyComponent;

// QColor equality also covers the colour spec and alpha, so a palette entry matches only if it is
// an opaque RGB colour with exactly these components.
const QColor kFace(0xE0, 0xE2, 0xEB);

// One row of the parameter table. It carries a factory instead of a widget because a QWidget needs
// a running QApplication, while gtest may read the rows before any test starts.
struct FormCase {
    const char* formName;
    std::function<std::unique_ptr<QWidget>()> make;
    // Compared even when empty: a row with QString() demands a blank window title, it does not
    // skip the check.
    QString windowTitle;
    // Captioned components and the captions they carry before any language is chosen.
    std::vector<std::pair<const char*, QString>> captions;
    // Components without a caption that later code reaches by name, with their class.
    std::vector<std::pair<const char*, const char*>> fields;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of FormCase.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const FormCase& form, std::ostream* out) {
    *out << form.formName;
}

// T must be default-constructible and derive publicly from QWidget. The unique_ptr<T> converts to
// unique_ptr<QWidget>, and deletion through the base works because the QWidget destructor is
// virtual.
template <typename T>
std::function<std::unique_ptr<QWidget>()> Maker() {
    return [] { return std::make_unique<T>(); };
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Captions are compared exactly, trailing spaces included, as in "Игроки ". An empty
// QString under captions asserts a blank caption, whereas an entry under fields has only its class
// checked.
const std::vector<FormCase>& FormCases() {
    static const std::vector<FormCase> cases{
        {"Sett",
         Maker<TSett>(),
         QStringLiteral("Диапазон сканирования"),
         {{"Button1", QStringLiteral("Ок")},
          {"Button2", QStringLiteral("Отмена")},
          {"Label3", QStringLiteral("Подсети")},
          {"Label4", QStringLiteral("с:")},
          {"Label5", QStringLiteral("по:")},
          {"Label8", QStringLiteral("Компы")},
          {"Label6", QStringLiteral("с:")},
          {"Label7", QStringLiteral("по:")}},
         {{"Edit1", "QLineEdit"},
          {"Edit2", "QLineEdit"},
          {"subF", "QLineEdit"},
          {"subT", "QLineEdit"},
          {"compF", "QLineEdit"},
          {"compT", "QLineEdit"},
          {"Label9", "QLabel"}}},
        {"Setth",
         Maker<TSetth>(),
         QStringLiteral("Настройка запуска HL"),
         {{"Label2", QStringLiteral("D:\\Gams\\CS")},
          {"Label3", QStringLiteral("Параметры запуска hl.exe ")},
          {"Label1", QStringLiteral("Директория Half-Life:")},
          {"Button1", QStringLiteral("Обзор...")},
          {"SpeedButton1", QStringLiteral("Стандартные")},
          {"Button2", QStringLiteral("Ок")}},
         {{"Edit1", "QLineEdit"}}},
        {"Setth2",
         Maker<TSetth2>(),
         QStringLiteral("Настройка запуска HL2"),
         {{"Label2", QStringLiteral("D:\\Gams\\Half-Life2")},
          {"Label3", QStringLiteral("Параметры запуска hl2.exe ")},
          {"Label1", QStringLiteral("Директория Half-Life2:")},
          {"Button1", QStringLiteral("Обзор...")},
          {"SpeedButton1", QStringLiteral("Стандартные")},
          {"Button2", QStringLiteral("Ок")}},
         {{"Edit1", "QLineEdit"}}},
        {"CDF",
         Maker<TCDF>(),
         QStringLiteral("Директория CD"),
         {{"SpeedButton1", QStringLiteral("Обзор...")}, {"Button1", QStringLiteral("Oк")}},
         {{"Edit1", "QLineEdit"}}},
        {"plrs",
         Maker<Tplrs>(),
         QStringLiteral("Игроки "),
         {{"Label1", QStringLiteral("Label1")},
          {"Label2", QStringLiteral("Label2")},
          {"Label3", QStringLiteral("Label3")},
          {"Label4", QStringLiteral("Label4")},
          {"Label5", QStringLiteral("Label5")},
          {"Label6", QStringLiteral("Label6")},
          {"Label7", QString()},
          {"Label8", QString()},
          {"Label9", QString()},
          {"Label10", QString()},
          {"Label11", QString()},
          {"Label12", QString()}},
         {{"PSG", "QTableWidget"}, {"Panel1", "QFrame"}}},
        {"MyAboutForm",
         Maker<TMyAboutForm>(),
         QString(),
         {{"Label1", QStringLiteral("About")},
          {"SpeedButton1", QStringLiteral("X")},
          {"SpeedButton2", QStringLiteral("Affirmative.")}},
         {{"Image1", "QLabel"},
          {"Label2", "QLabel"},
          {"Label3", "QLabel"},
          {"Label4", "QLabel"},
          {"Shape1", "QFrame"},
          {"Shape2", "QFrame"},
          {"Shape3", "QFrame"},
          {"Shape4", "QFrame"},
          {"Shape5", "QFrame"}}},
    };
    return cases;
}

// Holds no state: each test builds its own form from GetParam() and destroys it on leaving, so no
// change to one form can reach another test.
class FormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormTest, HasItsFormNameAndDesignWindowCaption) {
    const auto form = GetParam().make();
    EXPECT_EQ(form->objectName(), QLatin1String(GetParam().formName));
    EXPECT_EQ(form->windowTitle(), GetParam().windowTitle);
    EXPECT_TRUE(form->isWindow());
    EXPECT_FALSE(form->isVisible());  // created hidden, shown on demand
}

TEST_P(FormTest, EveryCaptionedComponentCarriesItsDesignCaption) {
    const auto form = GetParam().make();
    for (const auto& [name, caption] : GetParam().captions) {
        // A caption mismatch prints only the two texts; the trace adds which component they belong
        // to.
        SCOPED_TRACE(name);
        QObject* component = OnlyComponent(form.get(), name);
        // OnlyComponent has already recorded the failure for a missing name. Stopping here keeps a
        // null pointer out of CaptionOf, at the price of leaving the remaining captions of this
        // form unchecked.
        ASSERT_NE(component, nullptr);
        // A null QString equals an empty one, so QString() in the table also matches a label whose
        // text was set to "".
        EXPECT_EQ(CaptionOf(component), caption);
    }
}

TEST_P(FormTest, ComponentsLaterCodeReachesExistByNameAndKind) {
    const auto form = GetParam().make();
    for (const auto& [name, className] : GetParam().fields) {
        SCOPED_TRACE(name);
        QObject* component = OnlyComponent(form.get(), name);
        ASSERT_NE(component, nullptr);
        // className() gives the most derived class that has its own meta-object, so a Q_OBJECT
        // subclass of QLineEdit would not pass as "QLineEdit". STREQ compares the characters, not
        // the pointers.
        EXPECT_STREQ(component->metaObject()->className(), className);
    }
}

// The language switch finds a component by name in the whole form: two
// components of one name would leave one of them untranslated.
TEST_P(FormTest, ComponentNamesAreUniqueWithinTheForm) {
    const auto form = GetParam().make();
    QSet<QString> seen;
    // The search is recursive by default, so names inside nested containers count as well.
    for (QObject* child : form->findChildren<QObject*>()) {
        // Qt gives helper children of compound widgets such as a table view names starting with
        // "qt_". Those and unnamed objects are not form components and may repeat.
        if (child->objectName().isEmpty() || child->objectName().startsWith(QLatin1String("qt_"))) {
            continue;
        }
        // EXPECT lets the loop go on, so every repeat is reported: three components of one name
        // give two failures.
        EXPECT_FALSE(seen.contains(child->objectName())) << child->objectName().toStdString();
        seen.insert(child->objectName());
    }
}

// The result becomes the test name's suffix, such as "/Sett". gtest requires it to be unique
// within the suite and made of letters, digits and underscores, which limits what formName may
// hold.
std::string FormCaseName(const ::testing::TestParamInfo<FormCase>& form) {
    return form.param.formName;
}

// Runs each TEST_P above once per row: four tests over six forms give 24 cases. A new row in
// FormCases() is picked up without further changes.
INSTANTIATE_TEST_SUITE_P(Forms, FormTest, ::testing::ValuesIn(FormCases()), FormCaseName);

// A smaller row for the plain tests below. Those that do not look at size leave it as {}, which is
// an invalid QSize.
struct SizeCase {
    const char* formName;
    std::function<std::unique_ptr<QWidget>()> make;
    QSize size;
};

TEST(FormSizes, FixedDialogsHaveTheirDesignClientSize) {
    const std::vector<SizeCase> cases{
        {"Sett", Maker<TSett>(), QSize(255, 174)},
        {"Setth", Maker<TSetth>(), QSize(317, 151)},
        {"Setth2", Maker<TSetth2>(), QSize(316, 151)},
        {"CDF", Maker<TCDF>(), QSize(337, 66)},
        {"MyAboutForm", Maker<TMyAboutForm>(), QSize(407, 240)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formName);
        const auto form = c.make();
        // The form is never shown, so its constructor must already have set the size. Equal
        // minimum and maximum are what keep the user from resizing it; size() leaves out the
        // window frame.
        EXPECT_EQ(form->size(), c.size);
        EXPECT_EQ(form->minimumSize(), c.size);
        EXPECT_EQ(form->maximumSize(), c.size);
    }
}

TEST(FormSizes, EveryComponentLiesInsideItsForm) {
    const std::vector<SizeCase> cases{
        {"Sett", Maker<TSett>(), {}},
        {"Setth", Maker<TSetth>(), {}},
        {"Setth2", Maker<TSetth2>(), {}},
        {"CDF", Maker<TCDF>(), {}},
        {"MyAboutForm", Maker<TMyAboutForm>(), {}},
    };
    for (const auto& c : cases) {
        const auto form = c.make();
        // geometry() is relative to the direct parent, so only direct children can be compared
        // with the form's own rect; deeper ones would be measured from another origin.
        for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            SCOPED_TRACE(std::string(c.formName) + "." + child->objectName().toStdString());
            // Edges count as inside. In a form 255 wide the columns run from 0 to 254, so a child
            // at x 200 may be 55 wide but not 56.
            EXPECT_TRUE(form->rect().contains(child->geometry()));
        }
    }
}

TEST(FormKinds, DialogsAreToolWindows) {
    const std::vector<SizeCase> cases{
        {"Sett", Maker<TSett>(), {}},     {"Setth", Maker<TSetth>(), {}},
        {"Setth2", Maker<TSetth2>(), {}}, {"CDF", Maker<TCDF>(), {}},
        {"plrs", Maker<Tplrs>(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formName);
        // windowType() masks out the hint bits, so a tool window that also stays on top still
        // compares equal to Qt::Tool.
        EXPECT_EQ(c.make()->windowType(), Qt::Tool);
    }
}

TEST(FormKinds, DetailsAndAboutStayOnTopAndOnlyAboutIsBorderless) {
    const Tplrs details;
    const TMyAboutForm about;
    EXPECT_TRUE(details.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(details.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(about.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(about.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(FormColours, OwnDialogsAreBlueGreyAndTheAnticheatDialogKeepsTheButtonFace) {
    const std::vector<SizeCase> blueGrey{
        {"Sett", Maker<TSett>(), {}},
        {"Setth", Maker<TSetth>(), {}},
        {"Setth2", Maker<TSetth2>(), {}},
        {"MyAboutForm", Maker<TMyAboutForm>(), {}},
    };
    for (const auto& c : blueGrey) {
        SCOPED_TRACE(c.formName);
        const auto form = c.make();
        EXPECT_EQ(form->palette().color(QPalette::Window), kFace);
        // With this flag Qt fills the widget with its Window colour before painting, which is how
        // the palette entry checked above reaches the screen.
        EXPECT_TRUE(form->autoFillBackground());
    }
    const TCDF anticheat;
    // Compared with the live application palette instead of a constant, so the expected colour
    // follows whatever style the tests run under.
    EXPECT_EQ(anticheat.palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
}

TEST(RangeEditing, SummaryLabelIsBoldSixteenPixelsAndRightAligned) {
    const TSett dialog;
    const QLabel* summary = dialog.Label9();
    EXPECT_EQ(summary->objectName(), QStringLiteral("Label9"));
    EXPECT_TRUE(summary->font().bold());
    // pixelSize() returns -1 for a font sized in points, so the label's font has to be set in
    // pixels to pass.
    EXPECT_EQ(summary->font().pixelSize(), 16);
    EXPECT_TRUE(summary->alignment().testFlag(Qt::AlignRight));
    EXPECT_TRUE(summary->text().isEmpty());
    // Across the top, above every field.
    for (const QLineEdit* field : {dialog.Edit1(), dialog.Edit2(), dialog.subF(), dialog.subT(),
                                   dialog.compF(), dialog.compT()}) {
        // bottom() is the last row inside the label, y + height - 1. For a label at y 8 and 20
        // high it is 27, and a field at y 27 or lower on the form passes.
        EXPECT_GE(field->y(), summary->geometry().bottom()) << field->objectName().toStdString();
    }
}

// Left to right: Edit1, Edit2, the subnet column, the computer column; each
// column's first field above its second, the buttons below everything.
TEST(RangeEditing, FieldsRunLeftToRightWithEachRangeInAColumn) {
    const TSett dialog;
    // right() is the last column inside a widget, so a strict comparison means no shared column. A
    // field at x 10 and 20 wide ends at 29, and its neighbour may start at 30.
    EXPECT_LT(dialog.Edit1()->geometry().right(), dialog.Edit2()->x());
    EXPECT_LT(dialog.Edit2()->geometry().right(), dialog.subF()->x());
    EXPECT_LT(dialog.subF()->geometry().right(), dialog.compF()->x());
    EXPECT_EQ(dialog.subF()->x(), dialog.subT()->x());
    EXPECT_EQ(dialog.compF()->x(), dialog.compT()->x());
    EXPECT_LT(dialog.subF()->geometry().bottom(), dialog.subT()->y());
    EXPECT_LT(dialog.compF()->geometry().bottom(), dialog.compT()->y());
    EXPECT_LT(dialog.subT()->geometry().bottom(), dialog.Button1()->y());
    EXPECT_LT(dialog.Button1()->geometry().right(), dialog.Button2()->x());
}

TEST(GameLaunchDialogs, PathIsBoldOnWhiteAndDefaultIsAFlatButtonUnderTheFieldsEnd) {
    TSetth halfLife;
    TSetth2 halfLife2;
    // The list type is spelled out because the two addresses have different pointer types, from
    // which no common element type could be deduced.
    for (GameLaunchForm* form : std::initializer_list<GameLaunchForm*>{&halfLife, &halfLife2}) {
        SCOPED_TRACE(form->objectName().toStdString());
        EXPECT_TRUE(form->Label2()->font().bold());
        // A child label does not paint its own Window colour unless this is set, so the white
        // checked next would otherwise stay invisible.
        EXPECT_TRUE(form->Label2()->autoFillBackground());
        EXPECT_EQ(form->Label2()->palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_TRUE(form->SpeedButton1()->autoRaise());
        EXPECT_GT(form->SpeedButton1()->y(), form->Edit1()->geometry().bottom());
        // The right edges may differ by up to two pixels either way.
        EXPECT_NEAR(form->SpeedButton1()->geometry().right(), form->Edit1()->geometry().right(), 2);
        // With the sizes checked above this gives 301 for Setth (317 - 16) and 300 for Setth2 (316
        // - 16).
        EXPECT_EQ(form->Edit1()->width(), form->width() - 16);  // one line across the dialog
    }
}

}  // namespace
}  // namespace vistral::ui
