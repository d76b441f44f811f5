#include "assets/AppIcon.h"

#include <QString>

// The resource lives in a static library: naming its initialiser here keeps the
// linker from dropping it.
static void InitIconResource() {
    Q_INIT_RESOURCE(vistral_icons);
}

namespace vistral::assets {

QIcon AppIcon() {
    static const bool registered = (InitIconResource(), true);
    (void)registered;
    QIcon icon;
    for (const int size : kIconSizes) {
        icon.addFile(QStringLiteral(":/icons/vistral-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace vistral::assets
