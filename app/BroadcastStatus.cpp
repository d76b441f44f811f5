/*
 * Keeps one label per name in a status bar: a later note reuses it, and an empty text hides it.
 */
#include "app/BroadcastStatus.h"

#include <QLabel>
#include <QStatusBar>

#include "app/Lang.h"

namespace vistral::app {

void ShowStatusNote(QStatusBar& bar, const QString& name, const QString& text) {
    auto* label = bar.findChild<QLabel*>(name);
    if (text.isEmpty()) {
        if (label != nullptr) {
            label->hide();
        }
        return;
    }
    if (label == nullptr) {
        label = new QLabel(&bar);
        // The next call finds the label by this name; without it each note would add another label
        // to the bar.
        label->setObjectName(name);
        bar.addPermanentWidget(label);
    }
    label->setText(text);
    label->show();
}

void ShowBroadcastFailure(QStatusBar& bar, const std::string& why) {
    ShowStatusNote(
        bar, QStringLiteral("BroadcastError"),
        why.empty() ? QString() : Texts().sBroadcastFailed.arg(QString::fromStdString(why)));
}

}  // namespace vistral::app
