// The icon built into the program: every drawn size is in the resource, loads,
// and is the size it claims.

#include "assets/AppIcon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

namespace vistral::assets {
namespace {

TEST(AppIcon, HoldsEveryDrawnSizeAsItsOwnPicture) {
    const QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_EQ(sizes.size(), static_cast<qsizetype>(std::size(kIconSizes)));
    for (const int size : kIconSizes) {
        const QImage picture(QStringLiteral(":/icons/vistral-%1.png").arg(size));
        EXPECT_EQ(picture.size(), QSize(size, size)) << size;
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        // The icon hands out the picture drawn for the size, not a scaled one.
        EXPECT_EQ(icon.pixmap(QSize(size, size))
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  picture.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << size;
    }
}

}  // namespace
}  // namespace vistral::assets

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
