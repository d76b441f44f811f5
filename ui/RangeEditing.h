#pragma once
// The scan range dialog's handlers: FormShow fills the fields and the summary
// from the settings, OK checks and stores, Cancel stores nothing, and every
// closing hands the cycle timer back.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "query/Interfaces.h"

#include "scan/ScanTargets.h"

class QWidget;

namespace vistral::ui {

class TSett;

// "ip1.ip2.(subF...subT).(compF...compT)".
QString RangeSummaryOf(const SweepRange& range);

// Each text a whole number written in digits only, within the range the dialog accepts for it.
bool RangeAcceptedOf(const SweepRange& range);

class RangeEditing : public QObject {
  public:
    struct Hooks {
        std::function<SweepRange()> settings;          // the texts in force
        std::function<void(const SweepRange&)> store;  // OK on a valid range
        std::function<void()> inputError;              // sInputError, plain message box
        std::function<void()> closed;                  // any closing: Timer1 on, at 500 ms
    };
    using NetworkSource = std::function<std::vector<LocalNetwork>()>;

    // Takes over the form's buttons, showing and closing; lives as long as the form.
    RangeEditing(TSett& form, Hooks hooks);

    // The form modally, as Server1Click shows it (after stopping the timer),
    // centred on the main window (the form's parent when none is given).
    int Exec(const QWidget* mainWindow = nullptr);

    void FormShow();
    void Button1Click();
    void Button2Click();
    void FormClose();

    // The six fields as typed.
    SweepRange Typed() const;

    // Where the networks menu reads this computer's networks, each time it
    // opens; LocalNetworks unless set.
    void SetNetworkSource(NetworkSource source) { networks_ = std::move(source); }
    // The networks menu of the form, made anew from the networks in force.
    void FillNetworksMenu();
    // Fills the fields with the range covering `network`, and says whether
    // it was clipped.
    void ChooseNetwork(const LocalNetwork& network);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TSett& form_;
    Hooks hooks_;
    NetworkSource networks_ = LocalNetworks;
};

}  // namespace vistral::ui
