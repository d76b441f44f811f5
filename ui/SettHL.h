#pragma once
// The Half-Life launch settings dialog: hl.exe's path and parameters.

#include "ui/GameLaunchForm.h"

namespace vistral::ui {

class TSetth : public GameLaunchForm {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 317;
    // The launch parameters Default restores, and a first start's.
    static constexpr const char* kDefaultParameters = "-console -unsecure -noauth -nomaster";

    explicit TSetth(QWidget* parent = nullptr);
};

}  // namespace vistral::ui
