#pragma once
// The contents of the Scanner and Monitor grids: 15 columns, row 0 the header.
// The columns the window shows come first (ui/GridColumns.h): address, game,
// name, map, players and ping; the rest carry values for the drawing, the
// details and the launch. Computed off the window thread; the window only
// applies them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistral {

// The 15 columns of both grids, by what they hold.
enum class GridColumn : std::size_t {
    Address,  // host:port, or a watch-list entry as stored
    Game,     // game description
    Name,     // server name
    Map,
    Players,     // "count / maximum"
    Ping,        // or "Time out"
    Password,    // "1" when the server wants one, else "0"
    Os,          // 'w' or 'l'
    ServerType,  // 'd' dedicated or 'l' listen
    GameFolder,
    Engine,   // "1" GoldSrc; anything else Source
    Secure,   // "1" secure
    Version,  // the version summary
    Protocol,
    Bots,  // the bots among the players; empty when the reply told none
};
inline constexpr std::size_t kGridColumns = 15;
constexpr int ColumnIndex(GridColumn column) {
    return static_cast<int>(column);
}
inline constexpr std::string_view kTimeOut = "Time out";

struct Tinfo {
    std::string Address;
    std::string GameDir;
    std::string Players;
    std::string MaxPlayers;
    std::string Description;
    std::string ServerName;
    std::string Map;
    std::string Os;
    std::string ServerType;
};

struct TServer {
    Tinfo Info;
    std::string Engine;
    std::string Ping;
    bool HasPassword = false;
    std::string Secure;
    std::string VersionText;
    std::string Protocol;
    std::string Bots = {};  // empty: unknown
};

// "v1.1.2.5+ Windows, Dedicated (Protocol v47)".
std::string VersionSummary(std::string_view version, std::string_view os, std::string_view type,
                           std::string_view protocol);

TServer RowToServer(std::string_view row);

// The key a watch-list entry's row has: its host's address, ":", its port text.
// The address is the name cache's: empty while a name is still being looked up.
std::string MonitorKey(std::string_view entry);

// Position, from 1, of the entry's row in `shown`, or -1.
int FindShownRow(std::string_view entry, const std::vector<std::string>& shown);

using GridRow = std::array<std::string, kGridColumns>;

inline const std::string& Cell(const GridRow& row, GridColumn column) {
    return row[static_cast<std::size_t>(column)];
}
inline std::string& Cell(GridRow& row, GridColumn column) {
    return row[static_cast<std::size_t>(column)];
}
// The header row: the captions of the columns the window shows, from the
// first on; the columns past its edge have none.
using GridHeaders = GridRow;

// The 15 cells of a server's row; column 0 holds `firstCell`.
GridRow ServerCells(const TServer& server, std::string_view firstCell);

// Header row, then one row per server (at least one, empty).
std::vector<GridRow> ScannerGrid(const std::vector<std::string>& shown, const GridHeaders& headers);

// Header row, then one row per watch-list entry: its server's row, or the entry
// and "Time out" when the server did not answer.
std::vector<GridRow> MonitorGrid(const std::vector<std::string>& monitor,
                                 const std::vector<std::string>& shown, const GridHeaders& headers);

}  // namespace vistral
