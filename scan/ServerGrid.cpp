#include "scan/ServerGrid.h"

#include <unordered_map>

#include "query/NameCache.h"
#include "query/ServerRow.h"
#include "query/StringWork.h"

namespace vistral {
namespace {

std::vector<GridRow> WithHeader(const GridHeaders& headers, std::size_t dataRows) {
    std::vector<GridRow> grid(1 + std::max<std::size_t>(dataRows, 1));
    grid[0] = headers;
    return grid;
}

}  // namespace

std::string VersionSummary(std::string_view version, std::string_view os, std::string_view type,
                           std::string_view protocol) {
    // Built by appending: GCC 12 at -O3 takes "x" + string for an overlapping copy (-Wrestrict).
    std::string text = std::string(1, 'v').append(version).append(1, ' ');
    text += os == "w" ? "Windows, " : "Linux, ";
    text += type == "d" ? "Dedicated" : "Listen";
    return text + " (Protocol v" + std::string(protocol) + ")";
}

TServer RowToServer(std::string_view row) {
    const ServerFields f = SplitServerRow(row);
    TServer s;
    s.Info = Tinfo{f[Field::Address], f[Field::Folder], f[Field::Players],
                   f[Field::Max],     f[Field::Game],   f[Field::Name],
                   f[Field::Map],     f[Field::Os],     f[Field::ServerType]};
    s.Engine = f[Field::Engine];
    s.Ping = f[Field::Ping];
    s.HasPassword = f[Field::Password] == "1";
    s.Secure = f[Field::Secure];
    s.VersionText =
        VersionSummary(f[Field::Version], f[Field::Os], f[Field::ServerType], f[Field::Protocol]);
    s.Protocol = f[Field::Protocol];
    s.Bots = f[Field::Bots];
    return s;
}

std::string MonitorKey(std::string_view entry) {
    // From the name cache: a refresh never waits on a name server. A name not
    // known yet matches no row, as one that does not resolve.
    return CachedHostAddress(ExtractField(entry, 1, ':')) + ":" + ExtractField(entry, 2, ':');
}

int FindShownRow(std::string_view entry, const std::vector<std::string>& shown) {
    const std::string key = EscapeRowText(MonitorKey(entry));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (RowKey(shown[i]) == key) {
            return static_cast<int>(i + 1);
        }
    }
    return -1;
}

GridRow ServerCells(const TServer& s, std::string_view firstCell) {
    GridRow row;
    Cell(row, GridColumn::Address) = firstCell;
    Cell(row, GridColumn::Game) = s.Info.Description;
    Cell(row, GridColumn::Name) = s.Info.ServerName;
    Cell(row, GridColumn::Map) = s.Info.Map;
    Cell(row, GridColumn::Players) = s.Info.Players + " / " + s.Info.MaxPlayers;
    Cell(row, GridColumn::Ping) = s.Ping;
    // A new string moved in: GCC 12 at -O3 takes assigning a short one for an overlapping copy.
    Cell(row, GridColumn::Password) = std::string(1, s.HasPassword ? '1' : '0');
    Cell(row, GridColumn::Os) = s.Info.Os;
    Cell(row, GridColumn::ServerType) = s.Info.ServerType;
    Cell(row, GridColumn::GameFolder) = s.Info.GameDir;
    Cell(row, GridColumn::Engine) = s.Engine;
    Cell(row, GridColumn::Secure) = s.Secure;
    Cell(row, GridColumn::Version) = s.VersionText;
    Cell(row, GridColumn::Protocol) = s.Protocol;
    Cell(row, GridColumn::Bots) = s.Bots;
    return row;
}

std::vector<GridRow> ScannerGrid(const std::vector<std::string>& shown,
                                 const GridHeaders& headers) {
    std::vector<GridRow> grid = WithHeader(headers, shown.size());
    for (std::size_t r = 0; r < shown.size(); ++r) {
        const TServer server = RowToServer(shown[r]);
        grid[r + 1] = ServerCells(server, server.Info.Address);
    }
    return grid;
}

std::vector<GridRow> MonitorGrid(const std::vector<std::string>& monitor,
                                 const std::vector<std::string>& shown,
                                 const GridHeaders& headers) {
    // One look-up table instead of a walk over the snapshot per entry. The first
    // row of a key wins, as a walk from the start would find it.
    std::unordered_map<std::string_view, std::size_t> rowOfKey;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        rowOfKey.try_emplace(RowKey(shown[i]), i);
    }
    std::vector<GridRow> grid = WithHeader(headers, monitor.size());
    for (std::size_t r = 0; r < monitor.size(); ++r) {
        const std::string& entry = monitor[r];
        const auto found = rowOfKey.find(EscapeRowText(MonitorKey(entry)));
        if (found == rowOfKey.end()) {
            Cell(grid[r + 1], GridColumn::Address) = entry;
            Cell(grid[r + 1], GridColumn::Ping) = kTimeOut;
        } else {
            grid[r + 1] = ServerCells(RowToServer(shown[found->second]), entry);
        }
    }
    return grid;
}

}  // namespace vistral
