/*
 * Play makes the libcanberra context on demand, and later calls reuse it whether or not making it
 * succeeded.
 */
#include "app/NewsSound.h"

#ifdef VISTRAL_HAS_CANBERRA
#include <canberra.h>
#endif

namespace vistral::app {

struct NewsSound::Context {
#ifdef VISTRAL_HAS_CANBERRA
    ca_context* context = nullptr;
#endif
};

NewsSound::NewsSound(QObject* parent) : QObject(parent) {}

NewsSound::~NewsSound() {
#ifdef VISTRAL_HAS_CANBERRA
    if (context_ && context_->context) {
        ca_context_destroy(context_->context);
    }
#endif
    // Still null when Play never ran, which delete accepts.
    delete context_;
}

void NewsSound::Play() {
#ifdef VISTRAL_HAS_CANBERRA
    if (!context_) {
        context_ = new Context;
        if (ca_context_create(&context_->context) != CA_SUCCESS) {
            // Null records the failure: context_ itself stays set, so later calls neither try
            // again nor play, and the destructor has no context to destroy.
            context_->context = nullptr;
        }
    }
    if (context_->context) {
        // The sound theme's name for it; the library plays it without waiting.
        ca_context_play(context_->context, 0, CA_PROP_EVENT_ID, "message-new-instant",
                        CA_PROP_EVENT_DESCRIPTION, "Server news", nullptr);
    }
#endif
}

}  // namespace vistral::app
