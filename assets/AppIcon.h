#pragma once
// The program's icon, for its windows and the tray.

#include <QIcon>

namespace vistral::assets {

// The sizes the icon is drawn at, in pixels; the resource holds one PNG of each.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon with every drawn size, so each place (title bar, tray, task switcher)
// gets a picture drawn for its size rather than a scaled one.
QIcon AppIcon();

}  // namespace vistral::assets
