#pragma once
// The Half-Life 2 launch settings dialog: hl2.exe's path and parameters.

#include "ui/GameLaunchForm.h"

namespace vistral::ui {

class TSetth2 : public GameLaunchForm {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 316;
    // The launch parameters Default restores, and a first start's.
    static constexpr const char* kDefaultParameters = "-console -steam";

    explicit TSetth2(QWidget* parent = nullptr);
};

}  // namespace vistral::ui
