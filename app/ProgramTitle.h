#pragma once
// The program's name and version as its windows and message boxes show it.

#include "vistral/Version.h"

namespace vistral::app {

inline constexpr char kProgramTitle[] = "Vistral v" VISTRAL_VERSION;

}  // namespace vistral::app
