#pragma once
// Names the calling thread, so that `top -H`, a debugger and the idle
// benchmark tell the program's threads apart. Linux keeps 15 characters.

namespace vistral {

void NameThisThread(const char* name);

}  // namespace vistral
