/*
 * Checks that the two languages' interface texts are complete and that a language switch puts them
 * on the dialogs. The dialogs are built directly, without a main window, and listed in a
 * LanguageScope, which SetEnglish and SetRussian take to know what to change. What a switch wrote
 * is then read back from the widgets and compared with the caption table or with literal strings.
 * The scope holds plain pointers, so the windows are declared before it and outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QLabel>
#include <array>

#include "app/Lang.h"
#include "query/Details.h"
#include "ui/CDpath.h"
#include "ui/ConsoleWindow.h"
#include "ui/FriendsDialog.h"
#include "ui/PlayerSearchWindow.h"
#include "ui/Pls.h"
#include "ui/SettHL.h"
#include "ui/setthl2.h"
#include "ui/setts.h"

namespace vistral::app {
namespace {

// Reads back the text a caption row should have set; an empty component name stands for the
// window's own title. Labels and buttons are tried before the plain QWidget case because they are
// widgets too and would otherwise yield their accessible name. A failed lookup gives a "<missing
// ...>" text, so the comparison fails and names the component.
QString CaptionOf(QWidget* window, const char* component) {
    if (*component == '\0') {
        return window->windowTitle();
    }
    QObject* found = FindComponent(window, QLatin1String(component));
    if (auto* label = qobject_cast<QLabel*>(found)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(found)) {
        return button->text();
    }
    // A field or a list shows no caption: the text is its name for a screen reader.
    if (auto* widget = qobject_cast<QWidget*>(found)) {
        return widget->accessibleName();
    }
    return QStringLiteral("<missing %1>").arg(QLatin1String(component));
}

// Each text is set in each language, and the two differ (a row naming one text
// twice would leave another empty).
TEST(InterfaceTexts, EveryTextIsSetInBothLanguages) {
    const InterfaceTexts& russian = TextsOf(Language::Russian);
    const InterfaceTexts& english = TextsOf(Language::English);
    // Walks the struct as if it were an array of QString, which holds only while every member is a
    // QString. A member of another type would upset both the count and the casts below.
    constexpr std::size_t count = sizeof(InterfaceTexts) / sizeof(QString);
    const auto* ru = reinterpret_cast<const QString*>(&russian);
    const auto* en = reinterpret_cast<const QString*>(&english);
    std::size_t same = 0;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_FALSE(ru[i].isEmpty()) << "Russian text " << i;
        EXPECT_FALSE(en[i].isEmpty())
            << "English text " << i << " (Russian: " << ru[i].toStdString() << ")";
        same += ru[i] == en[i] ? 1 : 0;
    }
    EXPECT_EQ(same, 0u);
}

TEST(LanguageSwitch, SetsEveryCaptionOfEveryDialogInBothLanguages) {
    ui::TSett range;
    ui::TSetth halfLife;
    ui::TSetth2 halfLife2;
    ui::TCDF anticheat;
    ui::Tplrs details;
    ui::PlayerSearchWindow findPlayer;
    ui::FriendsDialog friends;
    ui::ConsoleWindow console({.send = nullptr, .closed = nullptr});
    LanguageScope scope;
    scope.windows = {&range,   &halfLife,   &halfLife2, &anticheat,
                     &details, &findPlayer, &friends,   &console};
    auto* path = qobject_cast<QLabel*>(FindComponent(&halfLife, "Label2"));
    auto* path2 = qobject_cast<QLabel*>(FindComponent(&halfLife2, "Label2"));
    ASSERT_TRUE(path && path2);
    // Label2 shows a stored path rather than a translated text, so each label is paired with the
    // value it must still show after a switch.
    scope.settingLabels = {{path, "d:\\valve\\hl.exe"}, {path2, "d:\\hl2\\hl2.exe"}};
    int checked = 0;
    // Russian comes second, so its captions must replace the English ones just set and cannot pass
    // as leftovers from construction.
    for (const Language language : {Language::English, Language::Russian}) {
        language == Language::Russian ? SetRussian(scope) : SetEnglish(scope);
        for (const Caption& caption : Captions()) {
            for (QWidget* window : scope.windows) {
                if (window->objectName() == QLatin1String(caption.window)) {
                    const QString& expected =
                        language == Language::Russian ? caption.russian : caption.english;
                    EXPECT_EQ(CaptionOf(window, caption.component), expected)
                        << caption.window << "." << caption.component;
                    // Counts rows that met a window. A row naming an unknown window is compared
                    // with nothing, and only the total below reveals it: with 30 dialog rows, one
                    // such row gives 58 instead of 60.
                    ++checked;
                }
            }
        }
        EXPECT_EQ(path->text(), "d:\\valve\\hl.exe");
        EXPECT_EQ(path2->text(), "d:\\hl2\\hl2.exe");
        // Untouched: the OK buttons keep their design captions.
        EXPECT_EQ(CaptionOf(&range, "Button1"), "Ок");
        // This literal starts with a Latin O, the one above with a Cyrillic О, so they are not
        // interchangeable.
        EXPECT_EQ(CaptionOf(&anticheat, "Button1"), "Oк");
    }
    // Every caption of the dialogs was found, in both languages.
    const auto dialogCaptions =
        std::count_if(Captions().begin(), Captions().end(),
                      [](const Caption& c) { return qstrcmp(c.window, "main") != 0; });
    EXPECT_EQ(checked, 2 * dialogCaptions);
    // Guards against a nearly empty table, where the equality above could hold as 0 == 0.
    EXPECT_GT(dialogCaptions, 20);
}

// The details window: its captions follow the language, and each request names its server.
TEST(DetailsCaptions, FollowTheLanguageAndEachRequestNamesTheServer) {
    ui::Tplrs window;
    LanguageScope scope;
    scope.windows = {&window};
    // The order is that of CaptionLabel(0) to CaptionLabel(5), here and in the Russian array.
    const std::array<QString, 6> english{
        "Game:", "Limits:", "Friendly Fire:", "Addons:", "Anticheat Tools:", "Version:"};
    const std::array<QString, 6> russian{
        "Игра:", "Время:", "Огонь по своим:", "Аддоны:", "Античиты:", "Версия:"};
    DetailsSummary summary;
    summary.game = "Counter-Strike;  Map: de_dust2";
    window.ShowDetails(DetailsGridCells({{"Anna", 1}}, {}, {"Nick", "Kills", "Rule", "Value"}),
                       summary);
    // The second round makes English follow Russian, so both directions of the switch are covered.
    for (int round = 0; round < 2; ++round) {
        SetEnglish(scope);
        // In the second round the title still carried the server's name, so this also shows that a
        // switch drops it until SetServerCaption is called again.
        EXPECT_EQ(window.windowTitle(), "Server info:");
        for (int line = 0; line < 6; ++line) {
            EXPECT_EQ(window.CaptionLabel(line)->text(), english[static_cast<std::size_t>(line)]);
        }
        window.SetServerCaption(false, QStringLiteral("Дом LAN"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Server info: Дом LAN"));

        SetRussian(scope);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Сервер инфо:"));
        for (int line = 0; line < 6; ++line) {
            EXPECT_EQ(window.CaptionLabel(line)->text(), russian[static_cast<std::size_t>(line)]);
        }
        // The flag picks the language of the title's prefix, true for Russian, and the name
        // follows after a space.
        window.SetServerCaption(true, QStringLiteral("Дом LAN"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Сервер инфо: Дом LAN"));
    }
    // The switch leaves the server's values alone.
    EXPECT_EQ(window.ValueLabel(0)->text(), "Counter-Strike;  Map: de_dust2");
}

}  // namespace
}  // namespace vistral::app
