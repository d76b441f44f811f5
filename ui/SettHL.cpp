/*
 * Supplies TSetth's texts, sample path and default parameters to GameLaunchForm, which does the
 * rest; the class adds no behaviour of its own.
 */
#include "ui/SettHL.h"

namespace vistral::ui {

// Designated initializers must stay in the order the struct declares its fields.
TSetth::TSetth(QWidget* parent)
    : GameLaunchForm({.formName = "Setth",
                      .windowTitle = QStringLiteral("Настройка запуска HL"),
                      .parameters = QStringLiteral("Параметры запуска hl.exe "),
                      .directory = QStringLiteral("Директория Half-Life:"),
                      .path = QStringLiteral("D:\\Gams\\CS")},
                     {QString::fromUtf8(kDefaultParameters),
                      {QStringLiteral("Half-Life (hl.exe hl_linux hl.sh)")}},
                     kClientWidth, parent) {}

}  // namespace vistral::ui
