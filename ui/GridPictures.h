#pragma once
// The 15 small pictures of the server grids, 16 by 16 pixels, opaque on the
// grids' background. Made once, at first use, from the pixel art in
// GridPictures.cpp.

#include <QImage>

namespace vistral::ui {

// Picture numbers as the drawing uses them.
enum GridPicture : int {
    kListenServer = 0,
    kListenServerPassword = 1,
    kDedicatedServer = 2,
    kDedicatedServerPassword = 3,
    kCstrikeGoldSrc = 4,
    kConditionZero = 5,
    kOtherGoldSrcGame = 6,
    kTeamFortress = 7,
    kCstrikeSource = 8,
    kOtherSourceGame = 9,
    kDeathmatch = 10,
    kSecureServer = 11,
    kDayOfDefeat = 12,
    kLinuxServer = 13,
    kWindowsServer = 14,
};

inline constexpr int kGridPictureCount = 15;
inline constexpr int kGridPictureSize = 16;

// Picture `index`, 0 to 14.
QImage GridPictureImage(int index);

}  // namespace vistral::ui
