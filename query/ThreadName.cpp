#include "query/ThreadName.h"

#include <pthread.h>

namespace vistral {

void NameThisThread(const char* name) {
    // A name too long is refused (ERANGE) and the thread keeps its old one.
    pthread_setname_np(pthread_self(), name);
}

}  // namespace vistral
