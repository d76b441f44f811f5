/*
 * Drives one modal dialog from outside through its signals and an event filter, and reaches the
 * rest of the program only through the hooks. Each showing loads the fields from the settings
 * hook; typing or choosing a network then changes the widgets alone. OK reads the widgets back,
 * checks them and passes them to the store hook, so nothing leaves the dialog before that. OK and
 * Cancel both end in the dialog's finished signal, which runs the closed hook.
 */
#include "ui/RangeEditing.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "scan/NetworkRange.h"
#include "scan/RangeCheck.h"
#include "ui/FormParts.h"
#include "ui/setts.h"

namespace vistral::ui {
QString RangeSummaryOf(const SweepRange& range) {
    return QString::fromStdString(RangeSummary(range));
}

bool RangeAcceptedOf(const SweepRange& range) {
    // Typed texts are held to digits without a leading zero: the first two become
    // part of an address as typed, where "127 " resolves to nothing and "010" to 8.
    return RangeAccepted(range, NumberStyle::Plain);
}

// As a child of the form this object is deleted with it, so form_ can be a plain reference.
RangeEditing::RangeEditing(TSett& form, Hooks hooks)
    : QObject(&form), form_(form), hooks_(std::move(hooks)) {
    connect(form_.Button1(), &QPushButton::clicked, this, &RangeEditing::Button1Click);
    connect(form_.Button2(), &QPushButton::clicked, this, &RangeEditing::Button2Click);
    // done() runs for OK, Cancel, Escape and the close box alike.
    connect(&form_, &QDialog::finished, this, &RangeEditing::FormClose);
    // Interfaces come and go: the list is read when it is looked at.
    connect(form_.Nets()->menu(), &QMenu::aboutToShow, this, &RangeEditing::FillNetworksMenu);
    form_.installEventFilter(this);
}

int RangeEditing::Exec(const QWidget* mainWindow) {
    // With neither a main window nor a parent, the placing is left to Qt.
    const QWidget* over = mainWindow != nullptr ? mainWindow : form_.parentWidget();
    if (over != nullptr) {
        form_.winId();  // a window that exists knows its frame where the system tells it
        CentreOver(form_, *over);
    }
    return form_.exec();
}

// Without the spontaneous() test, a restore would reload the settings over what the user had
// typed. The base class's result lets the form still handle the event itself.
bool RangeEditing::eventFilter(QObject* watched, QEvent* event) {
    // A restore from minimised is the system's show, not a new showing.
    if (watched == &form_ && event->type() == QEvent::Show && !event->spontaneous()) {
        FormShow();
    }
    return QObject::eventFilter(watched, event);
}

// Runs before the form handles its own show event, so texts left from an earlier showing are
// replaced. Without a settings hook the fields come up blank.
void RangeEditing::FormShow() {
    const SweepRange s =
        hooks_.settings ? hooks_.settings() : SweepRange{"", "", "", "", "", "", false};
    form_.Edit1()->setText(QString::fromStdString(s.ip1));
    form_.Edit2()->setText(QString::fromStdString(s.ip2));
    form_.subF()->setText(QString::fromStdString(s.subF));
    form_.subT()->setText(QString::fromStdString(s.subT));
    form_.compF()->setText(QString::fromStdString(s.compF));
    form_.compT()->setText(QString::fromStdString(s.compT));
    // The summary describes the range in force: neither typing nor ChooseNetwork updates it.
    form_.Label9()->setText(RangeSummaryOf(s));
    form_.NetsClipped()->hide();
    form_.EverySubnet()->setChecked(s.everySubnet);
}

void RangeEditing::FillNetworksMenu() {
    QMenu* menu = form_.Nets()->menu();
    menu->clear();
    const std::vector<LocalNetwork> networks =
        networks_ ? networks_() : std::vector<LocalNetwork>{};
    for (const LocalNetwork& network : networks) {
        const QString text = QString::fromStdString(NetworkText(network)) + QStringLiteral("  ") +
                             QString::fromStdString(network.interface);
        // The network is captured by value because the list is gone once this function returns,
        // long before the action is triggered.
        connect(menu->addAction(text), &QAction::triggered, this,
                [this, network] { ChooseNetwork(network); });
    }
    if (networks.empty()) {
        menu->addAction(QStringLiteral("—"))->setEnabled(false);
    }
}

// Fills the widgets only; the range still has to pass the check in Button1Click before it is
// stored.
void RangeEditing::ChooseNetwork(const LocalNetwork& network) {
    const NetworkRange fit = RangeOfNetwork(network.address, network.prefix);
    form_.Edit1()->setText(QString::fromStdString(fit.range.ip1));
    form_.Edit2()->setText(QString::fromStdString(fit.range.ip2));
    form_.subF()->setText(QString::fromStdString(fit.range.subF));
    form_.subT()->setText(QString::fromStdString(fit.range.subT));
    form_.compF()->setText(QString::fromStdString(fit.range.compF));
    form_.compT()->setText(QString::fromStdString(fit.range.compT));
    form_.NetsClipped()->setVisible(fit.clipped);
    form_.EverySubnet()->setChecked(fit.range.everySubnet);
}

SweepRange RangeEditing::Typed() const {
    return SweepRange{form_.Edit1()->text().toStdString(), form_.Edit2()->text().toStdString(),
                      form_.subF()->text().toStdString(),  form_.subT()->text().toStdString(),
                      form_.compF()->text().toStdString(), form_.compT()->text().toStdString(),
                      form_.EverySubnet()->isChecked()};
}

// The store hook runs before accept(), since accept() emits finished and so calls the closed hook,
// which can then rely on the new range being stored.
void RangeEditing::Button1Click() {
    const SweepRange typed = Typed();
    if (!RangeAcceptedOf(typed)) {
        if (hooks_.inputError) {
            hooks_.inputError();
        }
        return;  // the dialog stays open with what was typed
    }
    if (hooks_.store) {
        hooks_.store(typed);
    }
    form_.accept();
}

// Also emits finished, so the closed hook runs here too, with nothing stored.
void RangeEditing::Button2Click() {
    form_.reject();
}

void RangeEditing::FormClose() {
    if (hooks_.closed) {
        hooks_.closed();
    }
}

}  // namespace vistral::ui
