#pragma once
// The program's name and version as its windows and message boxes show it.

#include "vistral/Version.h"

namespace vistral::app {

inline constexpr char kProgramTitle[] = "Vistral v" VISTRAL_VERSION;

// The tray icon's tooltip. It has always carried this older version, and is
// kept as users know it.
inline constexpr char kTrayHint[] = "Vistral v3.0";

}  // namespace vistral::app
