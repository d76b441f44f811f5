// The About box: its parts, its picture, its shape, the fade, the closing effects,
// dragging and the contact spots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <memory>
#include <vector>

#include "ui/MyAbout.h"

namespace vistral::ui {
namespace {

// The offscreen platform warns at every opacity and mask it cannot pass on, and the
// box sets hundreds; the form keeps them all the same, which is what the tests read.
QtMessageHandler previousHandler = nullptr;

// Only messages with this opening are dropped. The rest go on to the handler that was installed
// before, so other warnings still reach the test log.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

// Runs during static initialisation, so the filter is in place before any test creates a form.
// previousHandler starts as a constant null, so no initialisation order can overwrite what is
// stored here.
[[maybe_unused]] const bool kQuiet = [] {
    previousHandler = qInstallMessageHandler(QuietOffscreen);
    return true;
}();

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
    // The strip starts at 0, 0, so the comparison holds whether the title's position is counted
    // from the strip or from the form.
    EXPECT_TRUE(about.Shape1()->geometry().contains(title->geometry()));

    const QToolButton* close = about.SpeedButton1();
    EXPECT_EQ(close->size(), QSize(18, 17));
    EXPECT_TRUE(close->font().bold());
    EXPECT_TRUE(about.Shape1()->geometry().contains(close->geometry()));
    EXPECT_GT(close->x(), 407 / 2);  // at the strip's right end
}

// The labels hold blanks, not an empty text: they draw nothing over the picture and only add a
// pointer shape and a place to click. The rectangles have to match what is drawn in the picture,
// so a new picture may need new ones.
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
    // The tolerance of one pixel allows for the rounding of the centre in whole pixels.
    EXPECT_NEAR(button->geometry().center().x(), 407 / 2, 1);
    EXPECT_GT(button->y(), 240 - 40);
    const auto* frame = about.findChild<QFrame*>(QStringLiteral("Shape2"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->geometry().contains(button->geometry()));
    EXPECT_EQ(frame->frameShape(), QFrame::Box);
    // The framed button lies wholly inside the window's tab.
    EXPECT_TRUE(TMyAboutForm::WindowShape(QSize(407, 240)).contains(frame->geometry()));
}

// The picture lies under everything: the spots and the button take the clicks.
TEST(AboutForm, PictureIsUnderTheSpotsAndTheButton) {
    TMyAboutForm about;
    for (const char* name : {"Label2", "Label3", "Label4", "SpeedButton2"}) {
        const auto* component = about.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(component, nullptr) << name;
        // childAt gives the topmost child at a point, so a picture raised above the others would
        // be returned here in their place. It expects form coordinates, which the component's
        // geometry must therefore use as well.
        EXPECT_EQ(about.childAt(component->geometry().center()), component) << name;
    }
}

// --- The picture ---

TEST(AboutPicture, JpegDecoderIsThereAndThePictureFillsTheRest) {
    // The form carries on without a picture when decoding fails, so a missing decoder would go
    // unnoticed in use. This line makes it a failure.
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("jpeg"));
    QImageReader reader(TMyAboutForm::DefaultPicture());
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage picture = reader.read();
    ASSERT_FALSE(picture.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(picture.size(), QSize(407, 213));

    const TMyAboutForm about;
    // The picture starts where the strip ends and reaches the bottom: 27 + 213 = 240.
    EXPECT_EQ(about.Image1()->geometry(), QRect(0, 27, 407, 213));
    EXPECT_EQ(about.Image1()->pixmap().size(), QSize(407, 213));
    EXPECT_TRUE(about.Image1()->text().isEmpty());
}

// Drives the running animation to its end; the number of frames it applied.
int RunAnimation(TMyAboutForm& about) {
    int frames = 0;
    // AdvanceAnimation returns true for each frame it applies. The call that finds none left
    // finishes the animation, hiding the box after a closing effect, and returns false, so that
    // call is not counted.
    while (about.AdvanceAnimation()) {
        ++frames;
        // An animation that never ends becomes a failure here instead of a hanging test run.
        if (frames > 10000) {
            ADD_FAILURE() << "the animation does not end";
            break;
        }
    }
    return frames;
}

// Each bad source goes through the constructor and through LoadPicture. Both must leave the
// picture empty, and opening and closing must still run to their ends.
TEST(AboutPicture, AnUnreadablePictureLeavesTheBoxWithoutItAndWorking) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile real(TMyAboutForm::DefaultPicture());
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray jpeg = real.readAll();
    // Makes sure that the 400 bytes overwritten below lie inside the file.
    ASSERT_GT(jpeg.size(), 1000);
    QByteArray badHeader = jpeg;
    // The first two bytes, the JPEG start mark, are kept, so this file fails on what follows the
    // mark and not on the mark itself.
    badHeader.replace(2, 400, QByteArray(400, '\x5A'));  // markers and tables overwritten

    const std::vector<std::pair<const char*, QByteArray>> damaged{
        {"empty", QByteArray()},
        {"text", QByteArray("not a picture at all\n")},
        {"start of image only", QByteArray("\xFF\xD8", 2)},
        {"header overwritten", badHeader},
    };
    // The missing file stays in front and the overwritten header ends up at the back; the last
    // part of the test picks them by these places.
    std::vector<std::pair<std::string, QString>> sources{
        {"missing", dir.filePath(QStringLiteral("none.jpg"))}};
    for (const auto& [name, bytes] : damaged) {
        const QString path = dir.filePath(QLatin1String(name) + QStringLiteral(".jpg"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        sources.emplace_back(name, path);
    }
    for (const auto& [name, path] : sources) {
        SCOPED_TRACE(name);
        TMyAboutForm about(nullptr, path);
        EXPECT_TRUE(about.Image1()->pixmap().isNull());
        EXPECT_FALSE(about.LoadPicture(path));
        // The effect is drawn from 0 to 3, so returning the highest value makes this closing the
        // slit.
        about.SetRandomSource([](int, int highest) { return highest; });
        about.About1Click(nullptr);
        RunAnimation(about);
        about.BI_PlasmaButton1Click();
        RunAnimation(about);
        EXPECT_FALSE(about.isVisible());
    }
    // A good picture after a bad one shows, and a bad one after a good one clears it.
    TMyAboutForm about(nullptr, sources.front().second);
    EXPECT_TRUE(about.LoadPicture(TMyAboutForm::DefaultPicture()));
    EXPECT_FALSE(about.Image1()->pixmap().isNull());
    // A failed load also removes the picture that was there before; the old one is not kept.
    EXPECT_FALSE(about.LoadPicture(sources.back().second));
    EXPECT_TRUE(about.Image1()->pixmap().isNull());
}

// --- The shape ---

// What the window shows: the whole rectangle when it has no mask.
QRegion Shown(const TMyAboutForm& about) {
    // A widget without a mask reports an empty region, so an empty mask cannot stand for a box
    // that shows nothing. For that the mask has to lie outside the window, and the intersection
    // then turns it into an empty region.
    return about.mask().isEmpty() ? QRegion(about.rect()) : about.mask().intersected(about.rect());
}

// First compares the mask as a whole with WindowShape, then probes single pixels, so a wrong
// figure is named by its label. Right-hand points mirror left-hand ones across the width of 407:
// 406 - 124 = 282 for the ends of the two cut-outs.
TEST(AboutShape, EdgesOfEveryFigureAt407By240) {
    TMyAboutForm about;
    about.About1Click(nullptr);
    const QRegion shape = Shown(about);
    ASSERT_EQ(about.mask(), TMyAboutForm::WindowShape(QSize(407, 240)));

    struct Point {
        int x, y;
        bool inside;
        const char* what;
    };
    // Y = 160; each pair sits on either side of one figure's edge.
    const std::vector<Point> points{
        {0, 0, true, "panel top left"},
        {406, 0, true, "panel top right"},
        {0, 159, true, "panel bottom left"},
        {406, 159, true, "panel bottom right"},
        {407, 10, false, "right of the window"},
        {0, 161, false, "left of the left ellipse"},
        {2, 160, true, "left ellipse, left end"},
        {5, 168, true, "left ellipse, lower left"},
        {3, 175, false, "below the left ellipse's curve"},
        {17, 177, true, "left ellipse, bottom"},
        {17, 178, false, "under the left ellipse"},
        {406, 160, true, "right ellipse, right end"},
        {401, 168, true, "right ellipse, lower right"},
        {403, 175, false, "below the right ellipse's curve"},
        {389, 177, true, "right ellipse, bottom"},
        {389, 178, false, "under the right ellipse"},
        {18, 177, true, "lower band, left"},
        {388, 177, true, "lower band, right"},
        {50, 178, false, "under the lower band, left"},
        {350, 178, false, "under the lower band, right"},
        {107, 178, false, "left cut-out, top"},
        {113, 178, true, "right of the left cut-out's top"},
        {115, 185, false, "inside the left cut-out"},
        {120, 180, true, "beside the left cut-out's curve"},
        {123, 186, true, "just beside the left cut-out's curve"},
        {124, 195, false, "left cut-out, right end"},
        {126, 195, true, "neck, left"},
        {299, 178, false, "right cut-out, top"},
        {293, 178, true, "left of the right cut-out's top"},
        {291, 185, false, "inside the right cut-out"},
        {286, 180, true, "beside the right cut-out's curve"},
        {283, 186, true, "just beside the right cut-out's curve"},
        {282, 195, false, "right cut-out, left end"},
        {280, 195, true, "neck, right"},
        {125, 210, false, "left of the neck"},
        {281, 210, false, "right of the neck"},
        {126, 221, true, "neck, bottom left"},
        {127, 223, true, "left tab ellipse, left"},
        {126, 228, false, "left of the left tab ellipse"},
        {135, 230, true, "left tab ellipse, lower left"},
        {130, 235, false, "below the left tab ellipse's curve"},
        {143, 239, true, "left tab ellipse, bottom"},
        {279, 223, true, "right tab ellipse, right"},
        {279, 232, false, "right of the right tab ellipse"},
        {271, 230, true, "right tab ellipse, lower right"},
        {276, 235, false, "below the right tab ellipse's curve"},
        {144, 239, true, "tab, bottom left"},
        {262, 239, true, "tab, bottom right"},
        {200, 240, false, "below the window"},
    };
    for (const Point& p : points) {
        EXPECT_EQ(shape.contains(QPoint(p.x, p.y)), p.inside)
            << p.what << " (" << p.x << ", " << p.y << ")";
    }
    // Outline is the full shape without what an effect takes away, so it equals the visible region
    // only while no effect has removed anything.
    EXPECT_EQ(about.Outline(), shape);
}

// --- Opening ---

int Alpha(const TMyAboutForm& about) {
    // Opacity is a fraction, so it is rounded, not cut off: 240 / 255 * 255 may come out just
    // under 240 and would be read as 239.
    return qRound(about.windowOpacity() * 255);
}

// Takes the opacity once straight after opening and again after each frame, so the first value is
// the one About1Click sets by itself.
std::vector<int> FadeValues(TMyAboutForm& about, QWidget* mainWindow) {
    about.About1Click(mainWindow);
    std::vector<int> values{Alpha(about)};
    while (about.AdvanceAnimation()) {
        values.push_back(Alpha(about));
    }
    return values;
}

// From 0 to 240 in threes makes 240 / 3 + 1 = 81 values: one set by the opening and 80 by frames.
// The fade stops at 240, short of opaque. No events are processed here, so the form's own timer
// cannot slip in extra frames.
TEST(AboutOpening, FadesInFromTransparentTo240InStepsOfThreeEachTime) {
    std::vector<int> expected;
    for (int alpha = 0; alpha <= 240; alpha += 3) {
        expected.push_back(alpha);
    }
    ASSERT_EQ(expected.size(), 81u);

    TMyAboutForm about;
    EXPECT_EQ(FadeValues(about, nullptr), expected);
    EXPECT_TRUE(about.isVisible());
    EXPECT_FALSE(about.Animating());
    EXPECT_EQ(Alpha(about), 240);
    // Opening again while shown, then after a closing: from transparent again.
    EXPECT_EQ(FadeValues(about, nullptr), expected);
    about.SetRandomSource([](int lowest, int) { return lowest; });
    about.BI_PlasmaButton1Click();
    RunAnimation(about);
    ASSERT_FALSE(about.isVisible());
    EXPECT_EQ(FadeValues(about, nullptr), expected);
}

// Ten frames of 3 bring the opacity to 30. The second opening goes back to 0 and needs all 80
// frames again, not the 70 that were left.
TEST(AboutOpening, AnOpeningDuringTheFadeStartsItAgain) {
    TMyAboutForm about;
    about.About1Click(nullptr);
    for (int i = 0; i < 10; ++i) {
        about.AdvanceAnimation();
    }
    ASSERT_EQ(Alpha(about), 30);
    about.About1Click(nullptr);
    EXPECT_EQ(Alpha(about), 0);
    EXPECT_EQ(RunAnimation(about), 80);
}

// For the first window this gives 100 + 96 = 196 and 50 + 80 = 130. The second is smaller than the
// box: -107 / 2 is cut to -53, so x becomes -33. The box is not pushed back to a visible position.
TEST(AboutOpening, CentredOverTheMainWindow) {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 50, 600, 400);
    TMyAboutForm about;
    about.About1Click(&mainWindow);
    EXPECT_EQ(about.pos(), QPoint(100 + (600 - 407) / 2, 50 + (400 - 240) / 2));
    mainWindow.setGeometry(20, 30, 300, 200);
    about.About1Click(&mainWindow);
    EXPECT_EQ(about.pos(), QPoint(20 + (300 - 407) / 2, 30 + (200 - 240) / 2));
}

TEST(AboutOpening, TheTimerRunsTheFadeAndTheClosingToTheirEnds) {
    TMyAboutForm about;
    // A highest value of 3 marks the draw of the effect, answered with 2 for the random squares.
    // Each later draw gets its lowest value, -1, so the same corner cell is drawn every time and
    // the effect still has to run its full length.
    about.SetRandomSource([](int lowest, int highest) { return highest == 3 ? 2 : lowest; });
    about.About1Click(nullptr);
    // Each round sleeps until an event arrives, so the form's timer drives the frames. The counter
    // limits the rounds, not the time.
    for (int i = 0; i < 100000 && about.Animating(); ++i) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_FALSE(about.Animating());
    EXPECT_EQ(Alpha(about), 240);
    about.SpeedButton2()->click();
    // The click only starts the effect; the box stays visible until the last frame is done.
    EXPECT_TRUE(about.Animating());
    for (int i = 0; i < 100000 && about.isVisible(); ++i) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(about.Animating());
}

// The frames spread evenly over the animation's time; a tick that comes late
// applies all that are due, and the call after the last one finishes.
TEST(AboutOpening, FramesDueSpreadTheFramesAndCatchUp) {
    struct Case {
        int applied, total;
        qint64 elapsed, duration;
        int due;
    };
    // The counts follow total * elapsed / duration, rounded up, less the frames already applied.
    // With 39 frames over 600 ms, 15 ms gives 0.975, so 1 is due and 1 is done: 0. At 16 ms it is
    // 1.04, so 2 less 1: 1. Late ticks stop at the total, 101 at 5000 ms. When all frames are
    // applied the answer is 1, the finishing call, and a duration of 0 makes everything due at
    // once.
    const std::vector<Case> cases{
        {0, 480, 0, 600, 0},      {0, 480, 1, 600, 1},      {1, 39, 15, 600, 0},
        {1, 39, 16, 600, 1},      {0, 480, 300, 600, 240},  {100, 480, 300, 600, 140},
        {470, 480, 599, 600, 10}, {0, 101, 5000, 600, 101}, {81, 81, 0, 300, 1},
        {81, 81, 9000, 300, 1},   {0, 39, 10, 0, 39},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TMyAboutForm::FramesDue(c.applied, c.total, c.elapsed, c.duration), c.due)
            << c.applied << "/" << c.total << " at " << c.elapsed << " of " << c.duration;
    }
}

// --- Closing ---

struct EffectRun {
    std::vector<QRegion> frames;
    QRegion outline;
};

// Opens the box completely, starts the chosen effect with scripted draws and keeps the visible
// region after each frame. The finishing call that hides the box adds no frame.
EffectRun RunEffect(TMyAboutForm& about, int effect) {
    about.About1Click(nullptr);
    RunAnimation(about);
    EffectRun run{{}, about.Outline()};
    // The squares take every cell in turn, column by column along each row.
    auto draws = std::make_shared<int>(0);
    // The form keeps this function after RunEffect returns, so the counter is held by a shared
    // pointer; a reference to a local would dangle.
    about.SetRandomSource([effect, draws](int lowest, int highest) {
        // Only the draw of the effect asks for 0 to 3. Draws for cells start at -1, so they cannot
        // be taken for it.
        if (lowest == 0 && highest == 3) {
            return effect;
        }
        // A cell takes two draws, column then row, so half the draw count is the cell number.
        // Draws 44 and 45 both give cell 22, which is column 22 % 21 = 1 and row 22 / 21 = 1.
        const int cell = (*draws)++ / 2;
        const bool column = highest == 20;
        // 21 columns by 13 rows make 273 cells, fewer than the 480 frames, so every cell is taken
        // at least once and then they repeat. At 20 pixels each they span 420 by 260, more than
        // the window.
        return column ? cell % 21 : (cell / 21) % 13;
    });
    about.BI_PlasmaButton1Click();
    EXPECT_EQ(about.ClosingEffect(), effect);
    while (about.AdvanceAnimation()) {
        run.frames.push_back(Shown(about));
        if (run.frames.size() > 10000) {
            ADD_FAILURE() << "the effect does not end";
            break;
        }
    }
    return run;
}

TEST(AboutClosing, EachEffectShowsItsFramesInsideTheOutlineThenHides) {
    const QRegion outline = TMyAboutForm::WindowShape(QSize(407, 240));
    struct Case {
        int effect;
        const char* name;
        size_t frames;
        QRegion first, last;
    };
    // The last hole leaves a border of 6 pixels: 407 - 12 = 395 and 240 - 12 = 228. The last slit
    // leaves 4 columns on either side: 407 - 8 = 399. The hole and the shrinking start with a
    // frame that still shows the whole outline.
    const std::vector<Case> cases{
        {0, "opening hole", 39, outline, outline - QRegion(6, 6, 395, 228)},
        {1, "shrinking", 61, outline, QRegion()},
        // A cell drawn at -1 is cell 0; every cell goes in turn, so nothing is left.
        {2, "random squares", 480, outline - QRegion(0, 0, 20, 20), QRegion()},
        // Its first slit is the one column 203, between the edges 204 and 203.
        {3, "opening slit", 101, outline - QRegion(203, 0, 1, 240),
         outline - QRegion(4, 0, 399, 240)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMyAboutForm about;
        const EffectRun run = RunEffect(about, c.effect);
        EXPECT_EQ(run.outline, outline);
        ASSERT_EQ(run.frames.size(), c.frames);
        EXPECT_EQ(run.frames.front(), c.first);
        EXPECT_EQ(run.frames.back(), c.last);
        for (size_t i = 0; i < run.frames.size(); ++i) {
            // Subtracting the outline leaves just the pixels outside it, so an empty result proves
            // that the frame stays within. The same subtraction against the previous frame shows
            // that no pixel comes back once it has gone.
            ASSERT_EQ(run.frames[i] - outline, QRegion()) << "frame " << i << " leaves the outline";
            if (i > 0) {
                ASSERT_EQ(run.frames[i] - run.frames[i - 1], QRegion())
                    << "frame " << i << " shows more than the one before";
            }
        }
        EXPECT_FALSE(about.isVisible());
        EXPECT_FALSE(about.Animating());
        // Opened again: the full shape, from transparent.
        about.About1Click(nullptr);
        // An effect leaves a reduced mask behind, so the opening has to restore the shape as well
        // as the opacity.
        EXPECT_TRUE(about.isVisible());
        EXPECT_EQ(Shown(about), outline);
        EXPECT_EQ(Alpha(about), 0);
    }
}

TEST(AboutClosing, RandomSquaresDrawAColumnThenARowAndTakeMinusOneAsZero) {
    TMyAboutForm about;
    about.About1Click(nullptr);
    RunAnimation(about);
    const QRegion outline = about.Outline();
    std::vector<std::pair<int, int>> asked;
    // The first answer picks the effect and the rest are pairs. -1, -1 and 0, 0 both mean the
    // corner cell; 20, 12 starts at y = 240, below the window, and removes nothing; 5, 3 is the
    // square at 100, 60, which proves that the column is drawn first; -1, 4 is the square at 0,
    // 80.
    std::deque<int> answers{2, -1, -1, 0, 0, 20, 12, 5, 3, -1, 4};
    about.SetRandomSource([&](int lowest, int highest) {
        asked.emplace_back(lowest, highest);
        if (answers.empty()) {
            return highest;  // beyond the window: takes nothing away
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    });
    about.BI_PlasmaButton1Click();
    std::vector<QRegion> frames;
    while (about.AdvanceAnimation()) {
        frames.push_back(Shown(about));
    }
    ASSERT_EQ(frames.size(), 480u);
    // One draw for the effect and two for each of the 480 frames make 961. A cell that is already
    // gone still uses up its frame and is not drawn again.
    ASSERT_EQ(asked.size(), 1u + 2 * 480);
    EXPECT_EQ(asked[0], std::make_pair(0, 3));
    for (size_t i = 1; i < asked.size(); i += 2) {
        ASSERT_EQ(asked[i], std::make_pair(-1, 20)) << i;      // 407 div 20 columns
        ASSERT_EQ(asked[i + 1], std::make_pair(-1, 12)) << i;  // 240 div 20 rows
    }
    const QRegion corner(0, 0, 20, 20);
    EXPECT_EQ(frames[0], outline - corner);
    EXPECT_EQ(frames[1], outline - corner);
    EXPECT_EQ(frames[2], outline - corner);
    EXPECT_EQ(frames[3], outline - corner - QRegion(100, 60, 20, 20));
    EXPECT_EQ(frames[4], outline - corner - QRegion(100, 60, 20, 20) - QRegion(0, 80, 20, 20));
    // After the script runs out each draw gives 20, 12, outside the window, so the shape stays the
    // same to the end.
    EXPECT_EQ(frames.back(), frames[4]);
    EXPECT_FALSE(about.isVisible());
}

// The first click comes while the fade has barely begun, and the closing takes over at once. The
// second comes after 50 of the slit's 101 frames; it must neither draw an effect again nor start
// over, so one draw and 51 frames remain.
TEST(AboutClosing, BothButtonsStartTheSameEffectAndASecondClickDoesNotRestartIt) {
    for (QToolButton* (TMyAboutForm::*button)() const :
         {&TMyAboutForm::SpeedButton1, &TMyAboutForm::SpeedButton2}) {
        TMyAboutForm about;
        int draws = 0;
        about.SetRandomSource([&draws](int, int) {
            ++draws;
            return 3;
        });
        about.About1Click(nullptr);
        (about.*button)()->click();
        EXPECT_TRUE(about.Animating());
        EXPECT_EQ(about.ClosingEffect(), 3);
        for (int i = 0; i < 50; ++i) {
            about.AdvanceAnimation();
        }
        (about.*button)()->click();
        EXPECT_EQ(draws, 1);
        EXPECT_EQ(RunAnimation(about), 51);
        EXPECT_FALSE(about.isVisible());
    }
}

// The request comes after 20 of the 61 shrinking frames and hides the box at once, with no effect
// left running. The next closing must again take all 61 frames, not the 41 that were left.
TEST(AboutClosing, ACloseRequestStopsTheEffectAndTheNextOpeningIsWhole) {
    TMyAboutForm about;
    about.SetRandomSource([](int, int) { return 1; });
    about.About1Click(nullptr);
    about.BI_PlasmaButton1Click();
    for (int i = 0; i < 20; ++i) {
        about.AdvanceAnimation();
    }
    about.close();
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(about.Animating());
    about.About1Click(nullptr);
    const QRegion shape = TMyAboutForm::WindowShape(QSize(407, 240));
    EXPECT_EQ(Shown(about), shape);
    EXPECT_EQ(about.Outline(), shape);
    RunAnimation(about);
    about.BI_PlasmaButton1Click();
    EXPECT_EQ(RunAnimation(about), 61);
}

TEST(AboutClosing, AnOpeningDuringAnEffectStopsItAndShowsTheWholeShape) {
    TMyAboutForm about;
    about.SetRandomSource([](int, int) { return 0; });
    about.About1Click(nullptr);
    RunAnimation(about);
    about.BI_PlasmaButton1Click();
    for (int i = 0; i < 30; ++i) {
        about.AdvanceAnimation();
    }
    // Makes sure that the effect has really removed something before it is interrupted; its first
    // frame still shows everything, so the check below would otherwise prove nothing.
    ASSERT_NE(Shown(about), about.Outline());
    about.About1Click(nullptr);
    EXPECT_EQ(Shown(about), TMyAboutForm::WindowShape(QSize(407, 240)));
    EXPECT_EQ(Alpha(about), 0);
    EXPECT_EQ(RunAnimation(about), 80);  // the fade, not what was left of the effect
    EXPECT_TRUE(about.isVisible());
}

// Paints the window it watches receives, as one region.
class PaintRecorder : public QObject {
  public:
    // Grows with each paint event until the test empties it, so it has to be cleared just before
    // the part to be measured.
    QRegion painted;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // Hands the event on to the base class, which does not filter it, so the window still
        // paints itself.
        return QObject::eventFilter(watched, event);
    }
};

// Repaints come on the platform's update timer: waits for `done`, a ticking timer
// bounding the wait.
template <typename Done>
void WaitFor(Done done) {
    // Processing events sleeps while nothing is queued, so without this timer a repaint that never
    // comes would block for good. At 10 ms a round, 300 rounds end after about 3 seconds.
    QTimer wake;
    wake.start(10);
    for (int i = 0; i < 300 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

TEST(AboutClosing, TheMainWindowRepaintsWhatEachFrameUncovers) {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 50, 600, 400);
    PaintRecorder recorder;
    mainWindow.installEventFilter(&recorder);
    mainWindow.show();
    // The window's own first paint has to be over before recording starts, or it would be mistaken
    // for an area uncovered by the effect.
    WaitFor([&] { return !recorder.painted.isEmpty(); });
    TMyAboutForm about;
    about.SetRandomSource([](int, int) { return 3; });
    about.About1Click(&mainWindow);
    RunAnimation(about);
    recorder.painted = QRegion();

    about.BI_PlasmaButton1Click();
    about.AdvanceAnimation();  // the slit's first column, 203
    about.AdvanceAnimation();  // columns 201 to 205
    // Paint regions are counted from the main window's corner. The box is centred at 196, 130 and
    // the window stands at 100, 50, so the offset is 96, 80 and the slit's rectangle begins at x =
    // 297.
    const QPoint offset = about.pos() - mainWindow.pos();
    const QRect slit(offset + QPoint(201, 0), QSize(5, 240));
    WaitFor([&] { return recorder.painted.contains(slit); });
    EXPECT_TRUE(recorder.painted.contains(slit));
}

// --- Mouse ---

void Send(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
          QPoint at = QPoint(2, 2)) {
    // The event goes straight to the given widget, with no search for what lies under the pointer,
    // so each part is tested on its own. The held buttons are those after the event, which is why
    // a release passes none.
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(AboutMouse, DragsFromTheStripTheTitleAndThePictureOnly) {
    TMyAboutForm about;
    about.About1Click(nullptr);
    int moves = 0;
    // Replaces the real window move with a counter. A press with the left button asks for a move
    // once, and so does each mouse move while that button is held, which gives 1 and then 2 below.
    about.SetMoveStarter([&moves] { ++moves; });
    const std::vector<std::pair<QWidget*, bool>> parts{
        {about.Shape1(), true},        {about.Label1(), true},        {about.Image1(), true},
        {about.SpeedButton1(), false}, {about.SpeedButton2(), false}, {about.Label2(), false},
        {about.Label3(), false},       {about.Label4(), false},
    };
    for (const auto& [part, drags] : parts) {
        SCOPED_TRACE(part->objectName().toStdString());
        moves = 0;
        Send(part, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(moves, drags ? 1 : 0);
        Send(part, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(moves, drags ? 2 : 0);
        Send(part, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        // Other buttons, and moving without a button, drag nothing.
        Send(part, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
        Send(part, QEvent::MouseMove, Qt::NoButton, Qt::RightButton);
        Send(part, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
        Send(part, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(moves, drags ? 2 : 0);
    }
}

TEST(AboutMouse, ContactSpotsOpenTheirTargetsOnALeftClick) {
    TMyAboutForm about;
    about.About1Click(nullptr);
    std::vector<QUrl> opened;
    // Collects the targets instead of opening them, so the test starts no mail program or browser.
    about.SetUrlOpener([&opened](const QUrl& target) { opened.push_back(target); });
    const std::vector<std::pair<QLabel*, QUrl>> spots{
        {about.Label2(), QUrl(QStringLiteral("mailto:vistral@example.org"))},
        {about.Label3(), QUrl(QStringLiteral("https://example.org/vistral/chat"))},
        {about.Label4(), QUrl(QStringLiteral("https://example.org/vistral"))},
    };
    for (const auto& [spot, target] : spots) {
        SCOPED_TRACE(spot->objectName().toStdString());
        opened.clear();
        Send(spot, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        EXPECT_TRUE(opened.empty());  // a click opens on release
        Send(spot, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.front(), target);
        // Released off the spot, or with another button: nothing opens.
        opened.clear();
        Send(spot, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        // The release still goes to the spot that got the press, but 5 pixels past its right edge,
        // so the spot has to check the position and not just the button.
        Send(spot, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
             QPoint(spot->width() + 5, 2));
        Send(spot, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
        Send(spot, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
        EXPECT_TRUE(opened.empty());
    }
    // The picture around the spots opens nothing.
    Send(about.Image1(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(20, 20));
    Send(about.Image1(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(20, 20));
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace vistral::ui
