#pragma once
// Every user setting, defined once in a table (Settings.cpp): its name in the
// store, its type, the default a load gives, the value it fills, and its place
// in the order the values are read and in the order they are written.

#include <QSet>
#include <QString>
#include <array>
#include <span>
#include <variant>

#include "app/SettingsStore.h"
#include "scan/ScanTargets.h"
#include "ui/GridGeometry.h"
#include "ui/Pls.h"

namespace vistral::app {

using ui::kGridDesignWidths;
inline constexpr std::array<int, 4> kDetailsDesignWidths = ui::kPSGDesignWidths;

// The main window's place and size as designed, before anything is loaded.
struct WindowGeometry {
    int left, top, width, height;
};
inline constexpr WindowGeometry kMainDesignGeometry{459, 368, 630, 267};

// The main window's settings, as they stand before loading: the menus' design
// ticks, empty texts and the window's design geometry. The menus show these
// values and write their ticks back here.
struct MainSettings {
    // The grid columns' widths, each stored under its column's widthKey (ui/GridColumns.h).
    std::array<int, ui::kVisibleColumns> columns = kGridDesignWidths;
    QString Path, Path2, cdp;
    bool CDRun = true;
    bool AutoS = false;
    int Left = kMainDesignGeometry.left, Top = kMainDesignGeometry.top,
        Height = kMainDesignGeometry.height;
    bool conf = true;
    // Empty until loaded, as every text setting; a load's defaults are SweepRange's.
    SweepRange range{"", "", "", "", "", ""};
    bool Rus = true, Eoc = false, Sot = false, Per = true, Brc = false;
    QString Param, Param2;
    bool CD = true;
    // Each game started through Steam, and the steam program (empty: found on PATH).
    bool Steam = false, Steam2 = false;
    QString SteamPath, SteamPath2;
    // The grids' filter ticks (View menu); off, every row shows.
    bool HideEmpty = false, HideFull = false, HidePassword = false;
    // A sound with the watches' news (Settings menu).
    bool NewsSound = false;
    // Friends are looked for among the shown servers' players (Settings menu).
    bool FriendNews = false;
    // Bots counted apart from the players where the replies count them (View menu).
    bool CountBots = false;
    // The details window's players and ping chart (View menu); off, the window is as designed.
    bool Chart = false;
    bool operator==(const MainSettings&) const = default;
};

// The details window's settings.
struct DetailsSettings {
    int PHeight = ui::Tplrs::kDefaultHeight;
    std::array<int, 4> columns = kDetailsDesignWidths;  // "6" to "9"
    bool operator==(const DetailsSettings&) const = default;
};

// Which load reads a value: the main window's at the start, the details
// window's once that window is made.
enum class SettingsPart { Main, Details };

// Where a value lives; its type is the value's type in the store: a text (a
// QString, or the engine's std::string for the sweep range), a whole number,
// or a flag stored as 1 or 0.
template <typename T>
using SettingPlace = T& (*)(MainSettings&, DetailsSettings&);

// One setting.
struct Setting {
    const char* name;
    SettingsPart part;
    std::variant<SettingPlace<QString>, SettingPlace<std::string>, SettingPlace<int>,
                 SettingPlace<bool>>
        place;
    // What a load gives when the store holds no value; none: the value the
    // settings held before the load; a range part: that part of the default range.
    std::variant<std::monostate, const char*, int, bool, std::string SweepRange::*> fallback;
    int written;  // its place (from 1) in the order the save writes
};

// Every setting, in the order the loads read them.
std::span<const Setting> SettingsTable();

// What a load read. A value that could not be read ends the load there; it and
// every value after it keep their state from before, and are never written
// back in this run, so a store another tool wrote is not overwritten unread.
struct LoadOutcome {
    bool complete = true;
    QSet<QString> unread;
};

// Reads every main window value in order, each with its default.
LoadOutcome LoadSettings(SettingsStore& store, MainSettings& settings);
LoadOutcome LoadDetailsSettings(SettingsStore& store, DetailsSettings& settings);

// Writes every value, changed or not, but those in `unread`; why the file was
// not written, if it was not (also left on standard error by the store).
std::optional<StoreError> SaveSettings(SettingsStore& store, const MainSettings& main,
                                       const DetailsSettings& details, const QSet<QString>& unread);

}  // namespace vistral::app
