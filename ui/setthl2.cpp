/*
 * Hands the Half-Life 2 texts, path and default parameters to GameLaunchForm; beyond them TSetth2
 * adds nothing.
 */
#include "ui/setthl2.h"

namespace vistral::ui {

// The width passed is this class's own 316, one pixel less than TSetth's 317.
TSetth2::TSetth2(QWidget* parent)
    : GameLaunchForm({.formName = "Setth2",
                      .windowTitle = QStringLiteral("Настройка запуска HL2"),
                      .parameters = QStringLiteral("Параметры запуска hl2.exe "),
                      .directory = QStringLiteral("Директория Half-Life2:"),
                      .path = QStringLiteral("D:\\Gams\\Half-Life2")},
                     {QString::fromUtf8(kDefaultParameters),
                      {QStringLiteral("Half-Life2 (hl2.exe hl2_linux hl2.sh)")}},
                     kClientWidth, parent) {}

}  // namespace vistral::ui
