#pragma once
// Every user setting, with its name in the store, its default, and the order in
// which it is read and written.

#include <QSet>
#include <QString>
#include <array>

#include "app/SettingsStore.h"
#include "ui/GridGeometry.h"
#include "ui/Pls.h"

namespace vistral::app {

using ui::kGridDesignWidths;
inline constexpr std::array<int, 4> kDetailsDesignWidths = ui::kPSGDesignWidths;

// The main window's settings, as they stand before loading: the menus' design
// ticks, empty texts and the window's design geometry.
struct MainSettings {
    std::array<int, 6> columns = kGridDesignWidths;  // "0" to "5"
    QString Path, Path2, cdp;
    bool CDRun = true;
    bool AutoS = false;
    int Left = 459, Top = 368, Height = 267;
    bool conf = true;
    QString ip1, ip2, subF, subT, compF, compT;
    bool Rus = true, Eoc = false, Sot = false, Per = true, Brc = false;
    QString Param, Param2;
    bool CD = true;
};

// The details window's settings.
struct DetailsSettings {
    int PHeight = 420;
    std::array<int, 4> columns = kDetailsDesignWidths;  // "6" to "9"
};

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

// Writes every value, changed or not, but those in `unread`.
void SaveSettings(SettingsStore& store, const MainSettings& main, const DetailsSettings& details,
                  const QSet<QString>& unread);

}  // namespace vistral::app
