#include "app/BroadcastStatus.h"

#include <QLabel>
#include <QStatusBar>

#include "app/Lang.h"

namespace vistral::app {

void ShowBroadcastFailure(QStatusBar& bar, const std::string& why) {
    auto* label = bar.findChild<QLabel*>(QStringLiteral("BroadcastError"));
    if (why.empty()) {
        if (label != nullptr) {
            label->hide();
        }
        return;
    }
    if (label == nullptr) {
        label = new QLabel(&bar);
        label->setObjectName(QStringLiteral("BroadcastError"));
        bar.addPermanentWidget(label);
    }
    label->setText(Texts().sBroadcastFailed.arg(QString::fromStdString(why)));
    label->show();
}

}  // namespace vistral::app
