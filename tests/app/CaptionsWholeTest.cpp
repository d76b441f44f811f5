// Every caption of every dialog the program builds shows whole, in both
// languages, after the language is switched from the menu as a user does.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <vector>

#include "WindowFixture.h"
#include "app/ConsoleHost.h"
#include "ui/CDpath.h"
#include "ui/ConsoleWindow.h"
#include "ui/FriendsDialog.h"
#include "ui/MyAbout.h"
#include "ui/PlayerSearchWindow.h"
#include "ui/Pls.h"
#include "ui/SettHL.h"
#include "ui/setthl2.h"
#include "ui/setts.h"

namespace vistral::app {
namespace {

// A caption as drawn: no mnemonic marks.
QString Drawn(const QString& caption) {
    QString text = caption;
    return text.replace(QLatin1String("&&"), QLatin1String("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The widest line of `text` in `fonts`.
int TextWidth(const QFontMetrics& fonts, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, fonts.horizontalAdvance(line));
    }
    return widest;
}

// How much wider `component` must be to show its caption whole: 0 when it
// fits, and for anything without a caption of its own.
int Shortfall(const QWidget& component) {
    const QFontMetrics fonts = component.fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(&component)) {
        if (label->text().trimmed().isEmpty() || label->wordWrap()) {
            return 0;
        }
        const int margins = 2 * label->margin() + std::max(label->indent(), 0);
        const int room = label->contentsRect().width() - margins;
        return std::max(0, TextWidth(fonts, Drawn(label->text())) - room);
    }
    const auto* button = qobject_cast<const QAbstractButton*>(&component);
    if (button == nullptr || button->text().trimmed().isEmpty()) {
        return 0;
    }
    // A tick's size hint is its box and its caption, nothing more.
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        return std::max(0, button->sizeHint().width() - button->width());
    }
    // A push or tool button's hint has a least width of its own: measure the
    // caption against the room inside the button's frame (and its menu arrow).
    const QStyle* style = button->style();
    int room =
        button->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    if (const auto* tool = qobject_cast<const QToolButton*>(button); tool && tool->menu()) {
        room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
    }
    if (qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    return std::max(0, TextWidth(fonts, Drawn(button->text())) - room);
}

TEST(CaptionsWhole, EveryCaptionOfEveryDialogShowsWholeInBothLanguages) {
    test::WindowFixture fixture;
    Tmain& w = fixture.Start();
    const Forms& forms = w.Windows();
    GridRow server{};
    Cell(server, GridColumn::Address) = "192.0.2.1:27015";  // opened, never sent to
    const std::vector<QWidget*> dialogs{
        forms.range.get(),         forms.halfLife.get(), forms.halfLife2.get(),
        forms.anticheatPath.get(), forms.details.get(),  forms.playerSearch.get(),
        &w.FriendsWindow(),        forms.about.get(),    &w.Consoles().Open(server),
    };
    for (QAction* language : {w.Items().nglish1, w.Items().N5}) {
        SCOPED_TRACE(language->objectName().toStdString());
        language->trigger();
        int captions = 0;
        for (QWidget* dialog : dialogs) {
            SCOPED_TRACE(dialog->objectName().toStdString());
            dialog->show();
            QApplication::processEvents();
            for (const QWidget* component : dialog->findChildren<QWidget*>()) {
                if (!component->isVisible()) {
                    continue;
                }
                const auto* label = qobject_cast<const QLabel*>(component);
                const auto* button = qobject_cast<const QAbstractButton*>(component);
                const QString text = label ? label->text() : button ? button->text() : QString();
                captions += text.trimmed().isEmpty() ? 0 : 1;
                EXPECT_EQ(Shortfall(*component), 0)
                    << component->objectName().toStdString() << " \"" << text.toStdString()
                    << "\" is " << component->width() << " wide";
            }
            dialog->hide();
        }
        // The captions of eight dialogs were looked at, not a window left empty.
        EXPECT_GT(captions, 40);
    }
}

}  // namespace
}  // namespace vistral::app
