#pragma once
// The details window as the details request drives it.

#include <QWidget>
#include <functional>

#include "app/DetailsRequest.h"

namespace vistral::ui {
class Tplrs;
}

namespace vistral::app {

class DetailsWindowView : public DetailsView {
  public:
    // `russian` tells the interface language in force.
    DetailsWindowView(ui::Tplrs& window, const QWidget& mainWindow, std::function<bool()> russian);

    bool IsShown() const override;
    void ResetDisplay() override;
    void ClearValues() override;
    void SetServerCaption(const QString& serverName) override;
    void ShowOverMain() override;
    void Show(const std::vector<DetailsRow>& cells, const DetailsSummary& summary, bool partial,
              const QString& gameNote) override;

  private:
    ui::Tplrs& window_;
    const QWidget& main_;
    std::function<bool()> russian_;
};

}  // namespace vistral::app
