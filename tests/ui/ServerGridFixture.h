#pragma once
// Server grids as the main window builds them, filled the way a refresh fills
// them: from server rows through the grid contents into ServerGridModel.

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "query/ServerRow.h"
#include "scan/ServerGrid.h"
#include "ui/ServerGridModel.h"
#include "ui/ServerGridView.h"

namespace vistral::ui::test {

// The fields of one server's row that a grid shows or draws from.
struct Server {
    std::string address;
    std::string folder;
    std::string description;
    std::string players;
    std::string max;
    std::string type;       // "d" or "l"
    std::string os;         // "w" or "l"
    std::string password;   // "1" or "0"
    std::string secure;     // "1" or "0"
    std::string engine;     // "1" or "2"
    std::string bots = {};  // empty: the reply counted none
};

inline ServerRow RowOf(const Server& s) {
    ServerFields f;
    f[Field::Address] = s.address;
    f[Field::Name] = "Server at " + s.address;
    f[Field::Map] = "de_dust2";
    f[Field::Folder] = s.folder;
    f[Field::Game] = s.description;
    f[Field::Protocol] = s.engine == "1" ? "47" : "7";
    f[Field::Players] = s.players;
    f[Field::Max] = s.max;
    f[Field::ServerType] = s.type;
    f[Field::Os] = s.os;
    f[Field::Password] = s.password;
    f[Field::Secure] = s.secure;
    f[Field::Version] = s.engine == "1" ? "1.1.2.5" : "1.0.0.18";
    f[Field::Engine] = s.engine;
    f[Field::Ping] = "12";
    f[Field::Bots] = s.bots;
    return JoinServerRow(f);
}

inline std::vector<ServerRow> RowsOf(const std::vector<Server>& servers) {
    std::vector<ServerRow> rows;
    for (const Server& s : servers) {
        rows.push_back(RowOf(s));
    }
    return rows;
}

inline const GridHeaders& Headers() {
    static const GridHeaders headers{"Address", "Mod", "Server name", "Map", "Players", "Ping"};
    return headers;
}

// A grid built by the same code as the main window's SG and sg2, with its model.
struct GridUnderTest {
    std::unique_ptr<ui::ServerGridModel> model = std::make_unique<ui::ServerGridModel>();
    std::unique_ptr<QTableView> grid;

    explicit GridUnderTest(bool headerLine)
        : grid(MakeServerGrid(nullptr, headerLine ? "SG" : "sg2", model.get(), headerLine)) {
        grid->resize(640, 260);
    }

    void Scanner(const std::vector<Server>& servers) {
        model->SetContent(ScannerGrid(RowsOf(servers), Headers()));
    }
    void Monitor(const std::vector<std::string>& entries, const std::vector<Server>& servers) {
        model->SetContent(MonitorGrid(entries, RowsOf(servers), Headers()));
    }

    // Cell rectangles in the coordinates of a grab of the whole grid; data rows from 0.
    QRect Cell(int row, int column) const {
        return grid->visualRect(model->index(row, column)).translated(grid->viewport()->pos());
    }
    QImage Shot() const {
        grid->show();
        QApplication::processEvents();
        return grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

}  // namespace vistral::ui::test
