// The About box as designed; its shape, fading and closing effects come later.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <vector>

#include "ui/MyAbout.h"

namespace vistral::ui {
namespace {

TEST(AboutForm, TitleStripWithCaptionAndCloseButton) {
    const TMyAboutForm about;
    EXPECT_EQ(about.Shape1()->geometry(), QRect(0, 0, 407, 27));
    EXPECT_EQ(about.Shape1()->palette().color(QPalette::Window), QColor(0x1B, 0x17, 0x3C));
    EXPECT_TRUE(about.Shape1()->autoFillBackground());
    EXPECT_EQ(about.Shape1()->frameShape(), QFrame::NoFrame);

    const QLabel* title = about.Label1();
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pixelSize(), 13);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_TRUE(about.Shape1()->geometry().contains(title->geometry()));

    const QToolButton* close = about.SpeedButton1();
    EXPECT_EQ(close->size(), QSize(18, 17));
    EXPECT_TRUE(close->font().bold());
    EXPECT_TRUE(about.Shape1()->geometry().contains(close->geometry()));
    EXPECT_GT(close->x(), 407 / 2);  // at the strip's right end
}

TEST(AboutForm, PictureFillsTheRestAndStartsEmpty) {
    const TMyAboutForm about;
    EXPECT_EQ(about.Image1()->geometry(), QRect(0, 27, 407, 213));
    EXPECT_TRUE(about.Image1()->pixmap().isNull());
    EXPECT_TRUE(about.Image1()->text().isEmpty());
}

TEST(AboutForm, ContactSpotsAreBlankHandPointersOverThePicture) {
    const TMyAboutForm about;
    const std::vector<std::pair<const QLabel*, QRect>> spots{
        {about.Label2(), QRect(273, 130, 101, 13)},
        {about.Label3(), QRect(272, 144, 57, 13)},
        {about.Label4(), QRect(237, 160, 111, 13)},
    };
    for (const auto& [spot, geometry] : spots) {
        SCOPED_TRACE(spot->objectName().toStdString());
        EXPECT_EQ(spot->geometry(), geometry);
        EXPECT_FALSE(spot->text().isEmpty());
        EXPECT_TRUE(spot->text().trimmed().isEmpty());
        EXPECT_EQ(spot->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(spot->autoFillBackground());  // the picture shows through
    }
}

TEST(AboutForm, AffirmativeIsAFlatButtonFramedNearTheBottomCentre) {
    const TMyAboutForm about;
    const QToolButton* button = about.SpeedButton2();
    EXPECT_EQ(button->size(), QSize(89, 25));
    EXPECT_TRUE(button->autoRaise());
    EXPECT_NEAR(button->geometry().center().x(), 407 / 2, 1);
    EXPECT_GT(button->y(), 240 - 40);
    const auto* frame = about.findChild<QFrame*>(QStringLiteral("Shape2"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->geometry().contains(button->geometry()));
    EXPECT_EQ(frame->frameShape(), QFrame::Box);
}

// The picture lies under everything: the spots and the button take the clicks.
TEST(AboutForm, PictureIsUnderTheSpotsAndTheButton) {
    TMyAboutForm about;
    for (const char* name : {"Label2", "Label3", "Label4", "SpeedButton2"}) {
        const auto* component = about.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(component, nullptr) << name;
        EXPECT_EQ(about.childAt(component->geometry().center()), component) << name;
    }
}

}  // namespace
}  // namespace vistral::ui
