/*
 * Draws the grids' pictures from character maps and hands them out by number. Server, system and
 * shield pictures are maps painted key by key, a password adds a padlock layer, and game badges
 * are computed from a set of colours and a sign. The first request builds the whole set and later
 * ones share it. A map with an unknown key or a number without a picture therefore shows up as an
 * exception at that first request, not when compiling.
 */
#include "ui/GridPictures.h"

#include <QColor>
#include <array>
#include <stdexcept>

namespace vistral::ui {
namespace {

// Pixel art, one character a pixel. Layers use '_' for "keep what is below".
using Art = std::array<const char*, kGridPictureSize>;

// Only Lay knows this key; it has no ink, so passing it to InkOf would throw.
constexpr char kKeep = '_';

struct Ink {
    char key;
    QRgb rgb;
};

// Keys are case-sensitive: 'g' and 'G' are two greys. The dot is an opaque colour, not
// transparency, so in an upper layer it wipes out what lies below. A new key in a painted map
// needs an entry here.
constexpr Ink kInks[]{
    {'.', qRgb(0xE0, 0xE2, 0xEB)},  // the grid's background
    {'k', qRgb(0x23, 0x26, 0x2E)}, {'w', qRgb(0xFF, 0xFF, 0xFF)}, {'l', qRgb(0xD5, 0xD9, 0xE2)},
    {'g', qRgb(0xA9, 0xAF, 0xBC)}, {'G', qRgb(0x6E, 0x74, 0x82)}, {'B', qRgb(0xB4, 0xD8, 0xFF)},
    {'b', qRgb(0x3D, 0x7F, 0xD9)}, {'d', qRgb(0x2A, 0x5D, 0xA8)}, {'L', qRgb(0x35, 0xD0, 0x4E)},
    {'y', qRgb(0xF2, 0xC2, 0x30)}, {'Y', qRgb(0xC3, 0x94, 0x16)}, {'E', qRgb(0x1C, 0x6B, 0x33)},
    {'e', qRgb(0x2E, 0x9E, 0x4F)}, {'n', qRgb(0x5C, 0xC0, 0x7A)}, {'S', qRgb(0x1E, 0x4E, 0x8C)},
    {'q', qRgb(0x9C, 0xCB, 0xF5)}, {'Q', qRgb(0x62, 0xA3, 0xE6)},
};

// The '#' of the signs is not an ink either; Badge tests for it and picks the colour itself.
QRgb InkOf(char key) {
    for (const Ink& ink : kInks) {
        if (ink.key == key) {
            return ink.rgb;
        }
    }
    throw std::logic_error("unknown ink");
}

// clang-format off
// A PC with its monitor: someone plays on the machine that hosts the game.
constexpr Art kMonitor{
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kllllllllllllk.",
    ".klbbbbbbbbbblk.",
    ".klbBBbbbbbbblk.",
    ".klbBbbbbbbbblk.",
    ".klbbbbbbbbbblk.",
    ".klbbbbbbbbbblk.",
    ".klddddddddddlk.",
    ".klddddddddddlk.",
    ".klllllllllLllk.",
    ".kkkkkkkkkkkkkk.",
    "......kggk......",
    "....kkkggkkk....",
    "....kggggggk....",
    "....kkkkkkkk....",
};

// A rack of three units: a machine that only serves.
constexpr Art kRack{
    "................",
    "..kkkkkkkkkkkk..",
    "..kllllllllllk..",
    "..klLlGGGGGGlk..",
    "..kggggggggggk..",
    "..kkkkkkkkkkkk..",
    "..kllllllllllk..",
    "..klLlGGGGGGlk..",
    "..kggggggggggk..",
    "..kkkkkkkkkkkk..",
    "..kllllllllllk..",
    "..klLlGGGGGGlk..",
    "..kggggggggggk..",
    "..kkkkkkkkkkkk..",
    "...kk......kk...",
    "................",
};

// A padlock in the lower right corner, laid over a server picture.
constexpr Art kPadlock{
    "________________",
    "________________",
    "________________",
    "________________",
    "________________",
    "________________",
    "________________",
    "__________....._",
    "__________.GGG._",
    "_________.G...G.",
    "_________.G...G.",
    "_________kkkkkkk",
    "_________kyyyyyk",
    "_________kyykyyk",
    "_________kYYYYYk",
    "_________kkkkkkk",
};

// A shield with a tick.
constexpr Art kShield{
    "................",
    ".......EE.......",
    ".....EEneEE.....",
    "..EEEnnneeeEEE..",
    "..EnnnnneeeeeE..",
    "..EnnnnneeewwE..",
    "..EnnnnneewweE..",
    "..EnwwnnewweeE..",
    "...EnwwnwweeE...",
    "...EnnwwweeeE...",
    "....EnnweeeE....",
    ".....EnneeE.....",
    "......EneE......",
    ".......EE.......",
    "................",
    "................",
};

// A penguin: 'w' makes the eyes and belly, 'y' the beak and feet, and 'Y' the shaded underside of
// the feet.
constexpr Art kPenguin{
    "................",
    "......kkkk......",
    ".....kkkkkk.....",
    ".....kwkkwk.....",
    ".....kkyykk.....",
    "....kkyyyykk....",
    "....kkwwwwkk....",
    "...kkwwwwwwkk...",
    "...kwwwwwwwwk...",
    "..kkwwwwwwwwkk..",
    "..kkwwwwwwwwkk..",
    "...kwwwwwwwwk...",
    "...kkwwwwwwkk...",
    "..yyyykkkkyyyy..",
    "..YYYY....YYYY..",
    "................",
};

// A four-pane window.
constexpr Art kWindow{
    "................",
    ".SSSSSSSSSSSSSS.",
    ".SwqqqqSSwqqqqS.",
    ".SqwqqqSSqwqqqS.",
    ".SqqqqqSSqqqqqS.",
    ".SQQQQQSSQQQQQS.",
    ".SQQQQQSSQQQQQS.",
    ".SSSSSSSSSSSSSS.",
    ".SSSSSSSSSSSSSS.",
    ".SwqqqqSSwqqqqS.",
    ".SqwqqqSSqwqqqS.",
    ".SqqqqqSSqqqqqS.",
    ".SQQQQQSSQQQQQS.",
    ".SQQQQQSSQQQQQS.",
    ".SSSSSSSSSSSSSS.",
    "................",
};

// Game badges: a rounded square in the game's colour with a white sign.
// Signs mark their pixels with '#'.
constexpr Art kSignCS{
    "................",
    "................",
    "................",
    "................",
    "...####..####...",
    "..##....##......",
    "..##....##......",
    "..##.....###....",
    "..##.......##...",
    "..##.......##...",
    "...####.####....",
    "................",
    "................",
    "................",
    "................",
    "................",
};

// Like the other signs, this one stays within columns 2 to 13, so its shadow reaches column 14 at
// most and never the border in column 15.
constexpr Art kSignCZ{
    "................",
    "................",
    "................",
    "................",
    "...####.#####...",
    "..##.......##...",
    "..##......##....",
    "..##......#.....",
    "..##.....##.....",
    "..##....##......",
    "...####.#####...",
    "................",
    "................",
    "................",
    "................",
    "................",
};

// The letters are one column apart, and the shadow partly fills that gap: the T's bar ends at
// column 7 of row 4 and darkens column 8 of row 5.
constexpr Art kSignTF{
    "................",
    "................",
    "................",
    "................",
    "..######.#####..",
    "....##...##.....",
    "....##...##.....",
    "....##...####...",
    "....##...##.....",
    "....##...##.....",
    "....##...##.....",
    "................",
    "................",
    "................",
    "................",
    "................",
};

constexpr Art kSignStar{
    "................",
    "................",
    "................",
    ".......#........",
    "......###.......",
    "......###.......",
    "..###########...",
    "...#########....",
    "....#######.....",
    "....#######.....",
    "...####.####....",
    "...###...###....",
    "..##.......##...",
    "................",
    "................",
    "................",
};

// The eye sockets are gaps in the sign, so shadow and fill show through. In row 6 the solid row
// above shades columns 4 to 6 completely; in row 7 only column 4 is shaded and 5 and 6 show the
// fill.
constexpr Art kSignSkull{
    "................",
    "................",
    ".....#####......",
    "...#########....",
    "..###########...",
    "..###########...",
    "..##...#...##...",
    "..##...#...##...",
    "..#####.#####...",
    "...####.####....",
    "....#######.....",
    "....#.#.#.#.....",
    "....#######.....",
    "................",
    "................",
    "................",
};

// Stands for a game without a sign of its own, on both engines; only the badge colour differs.
constexpr Art kSignGamepad{
    "................",
    "................",
    "................",
    "................",
    "...##########...",
    "..##.######.##..",
    "..#...####.#.#..",
    "..##.######.##..",
    "..############..",
    "..####....####..",
    "..###......###..",
    "................",
    "................",
    "................",
    "................",
    "................",
};

// clang-format on

struct BadgeColours {
    // Used as it is in the upper part; Badge derives the darker lower part from it.
    QRgb fill;
    // Also the colour of the sign's shadow.
    QRgb border;
    // A single highlight row just under the top border.
    QRgb light;
};

// Shared by two badges, as is the blue below: there the colour tells the engine and the sign tells
// the game.
constexpr BadgeColours kGoldSrcOrange{qRgb(0xE5, 0x7A, 0x1F), qRgb(0x8F, 0x4A, 0x0E),
                                      qRgb(0xF4, 0xA9, 0x65)};
constexpr BadgeColours kSourceBlue{qRgb(0x2F, 0x70, 0xC2), qRgb(0x17, 0x40, 0x7A),
                                   qRgb(0x72, 0xA5, 0xE3)};
constexpr BadgeColours kTeal{qRgb(0x17, 0x91, 0x8E), qRgb(0x0B, 0x55, 0x53),
                             qRgb(0x5C, 0xC1, 0xBE)};
constexpr BadgeColours kRed{qRgb(0xC9, 0x37, 0x2F), qRgb(0x7A, 0x1C, 0x17), qRgb(0xE7, 0x7A, 0x72)};
constexpr BadgeColours kOlive{qRgb(0x6E, 0x7D, 0x33), qRgb(0x3F, 0x48, 0x19),
                              qRgb(0x9C, 0xAB, 0x62)};
constexpr BadgeColours kCharcoal{qRgb(0x4C, 0x4E, 0x58), qRgb(0x22, 0x23, 0x29),
                                 qRgb(0x7E, 0x81, 0x8D)};

// A new QImage has undefined pixels, so the fill is needed: a badge's corners are never painted
// afterwards. The format has no alpha, which makes each picture an opaque square.
QImage Blank() {
    QImage image(kGridPictureSize, kGridPictureSize, QImage::Format_RGB32);
    image.fill(InkOf('.'));
    return image;
}

void Lay(QImage& image, const Art& art) {
    for (int y = 0; y < kGridPictureSize; ++y) {
        for (int x = 0; x < kGridPictureSize; ++x) {
            // The row comes first, then the column. A row that is too short yields its terminating
            // zero, which has no ink and makes InkOf throw.
            const char key = art[static_cast<std::size_t>(y)][x];
            if (key != kKeep) {
                image.setPixel(x, y, InkOf(key));
            }
        }
    }
}

QImage FromArt(const Art& art) {
    QImage image = Blank();
    Lay(image, art);
    return image;
}

// The shadow test asks for the pixel up and to the left, which is outside the map when x or y is
// 0. There is no upper check, so callers must stay below kGridPictureSize.
bool SignAt(const Art& sign, int x, int y) {
    return x >= 0 && y >= 0 && sign[static_cast<std::size_t>(y)][x] == '#';
}

// Each pixel gets one colour, by rank: sign, shadow, border, highlight row, then fill. The corners
// are skipped and keep the background, which rounds the square.
QImage Badge(const BadgeColours& colours, const Art& sign) {
    QImage image = Blank();
    // A factor of 112 divides the brightness by 1.12; for the blue badge it falls from 194 to
    // about 173.
    const QRgb lowerFill = QColor(colours.fill).darker(112).rgb();
    const int last = kGridPictureSize - 1;
    for (int y = 0; y <= last; ++y) {
        for (int x = 0; x <= last; ++x) {
            const bool corner = (x == 0 || x == last) && (y == 0 || y == last);
            if (corner) {
                continue;
            }
            // With 16 rows the limit is 9: rows 2 to 8 show the plain fill and rows 9 to 14 the
            // darker one, the rest being border and highlight.
            QRgb ink = y < kGridPictureSize / 2 + 1 ? colours.fill : lowerFill;
            if (x == 0 || y == 0 || x == last || y == last) {
                ink = colours.border;
            } else if (y == 1) {
                ink = colours.light;
            }
            // The sign is white with a one-pixel shadow to the lower right.
            if (SignAt(sign, x, y)) {
                // Tested before the shadow, so where strokes lie next to each other the sign stays
                // white.
                ink = InkOf('w');
            } else if (SignAt(sign, x - 1, y - 1) && x < last && y < last) {
                ink = colours.border;
            }
            image.setPixel(x, y, ink);
        }
    }
    return image;
}

// The padlock must come last, since the server maps have no keep pixels and would cover it. Its
// dots clear a gap around the shackle: the monitor's green light at column 11 of row 10 turns into
// background.
QImage WithPadlock(const Art& server) {
    QImage image = FromArt(server);
    Lay(image, kPadlock);
    return image;
}

// Every number below kGridPictureCount needs a case here, because the whole set is built at once
// and one gap would make each request fail.
QImage Make(int index) {
    switch (index) {
        case kListenServer:
            return FromArt(kMonitor);
        // ServerPicture gets here by adding 1 to the number without a password, so the two numbers
        // must stay adjacent; the same holds for the dedicated pair.
        case kListenServerPassword:
            return WithPadlock(kMonitor);
        case kDedicatedServer:
            return FromArt(kRack);
        case kDedicatedServerPassword:
            return WithPadlock(kRack);
        case kCstrikeGoldSrc:
            return Badge(kGoldSrcOrange, kSignCS);
        case kConditionZero:
            return Badge(kTeal, kSignCZ);
        case kOtherGoldSrcGame:
            return Badge(kGoldSrcOrange, kSignGamepad);
        case kTeamFortress:
            return Badge(kRed, kSignTF);
        case kCstrikeSource:
            return Badge(kSourceBlue, kSignCS);
        case kOtherSourceGame:
            return Badge(kSourceBlue, kSignGamepad);
        case kDeathmatch:
            return Badge(kCharcoal, kSignSkull);
        case kSecureServer:
            return FromArt(kShield);
        case kDayOfDefeat:
            return Badge(kOlive, kSignStar);
        case kLinuxServer:
            return FromArt(kPenguin);
        case kWindowsServer:
            return FromArt(kWindow);
        default:
            throw std::out_of_range("no grid picture with this number");
    }
}

}  // namespace

// The returned image shares its pixels with the stored one until someone changes it, so a call per
// painted cell is cheap and cannot alter the set.
QImage GridPictureImage(int index) {
    // Built once, even if several threads ask at the same time. If Make throws, the set stays
    // unbuilt and the next call tries again.
    static const std::array<QImage, kGridPictureCount> images = [] {
        std::array<QImage, kGridPictureCount> made;
        for (int i = 0; i < kGridPictureCount; ++i) {
            made[static_cast<std::size_t>(i)] = Make(i);
        }
        return made;
    }();
    // The array's own index operator does not check its range.
    if (index < 0 || index >= kGridPictureCount) {
        throw std::out_of_range("no grid picture with this number");
    }
    return images[static_cast<std::size_t>(index)];
}

}  // namespace vistral::ui
