#pragma once
// The main window (unit MainF): menus, the Scanner and Monitor tabs with their
// server grids, the status bar, the cycle timer and the tray icon. It is a
// window, not the program's owner: what lives for the run belongs to the
// Application it is made with, and its handlers hand each job to the part that
// owns it.

#include <QMainWindow>
#include <QTimer>
#include <memory>

#include "app/Application.h"
#include "app/DetailsRequest.h"
#include "app/GameLaunchHost.h"
#include "app/Lang.h"
#include "app/Prompts.h"
#include "app/ScanSession.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "launch/GameLaunch.h"
#include "scan/Friends.h"
#include "ui/OuterHeight.h"
#include "ui/ShownText.h"

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;

namespace vistral::ui {
class GridFilterField;
class RangeEditing;
class ServerGridModel;
class TCDF;
class TMyAboutForm;
class TSett;
class TSetth;
class TSetth2;
class Tplrs;
class PlayerSearchWindow;
class FriendsDialog;
}  // namespace vistral::ui

namespace vistral::app {

class PlayerFinder;
class RecentMenu;
class SlotAlerts;
class TrayPresence;
class TrayWatch;
class NewsSound;
class FriendNews;
class ConsoleHost;

class DetailsChart;
class DetailsWindowView;

// The program's other windows: made by the main window right after its own
// creation handler, in this order, and freed with it.
struct Forms {
    std::unique_ptr<ui::TMyAboutForm> about;
    std::unique_ptr<ui::TSett> range;
    std::unique_ptr<ui::Tplrs> details;
    std::unique_ptr<ui::TSetth> halfLife;
    std::unique_ptr<ui::TSetth2> halfLife2;
    std::unique_ptr<ui::TCDF> anticheatPath;
    std::unique_ptr<ui::PlayerSearchWindow> playerSearch;
};

// The menu items, by their component names; set where the menus are built.
struct MenuItems {
    // File
    QAction *adds, *dels, *edits, *Exit1;
    // Settings
    QAction *per, *Brc, *Server1, *N20, *HalfLifedir1, *HalfLife21, *N18, *CD1, *CDeath1, *N2, *N16,
        *N5, *nglish1, *N7;
    // the menu bar's Refresh, and "?"
    QAction *N19, *Help1;
    // PopupMenu1 (SG and the tray icon)
    QAction *Serverinfo1, *Connect1, *Exit2;
    // PopupMenu2 (sg2)
    QAction *Serverinfo2, *N10, *Addserver1, *Deleteserver1, *Edit1;
    // Find player: the main menu's (Ctrl+F), and the one both grids' menus share
    QAction *FindPlayer1, *FindPlayer2;
    // The copy commands, in both grids' menus
    QAction *CopyAddress1, *CopyConnect1;
    // View (in Settings): the grids' filter
    QAction *HideEmpty1, *HideFull1, *HidePassword1, *Filter1, *Chart1;
    QAction* CountBots1;
    // the free-slot watch of a full server's row, in both grids' menus
    QAction *SlotFree1, *SlotJoin1;
    // the come-up / go-away watch of a watch-list row (PopupMenu2)
    QAction* AnswerWatch2;
    // Settings: a sound with the watches' news, and friends looked for
    QAction *Sound1, *FriendNews1;
    // File: the friends list
    QAction* Friends1;
    // Settings: the remembered passwords forgotten
    QAction* ForgetPasswords1;
    // PopupMenu1: the row's server to the watch list
    QAction* AddWatch1;
    // Both grids' menus: the row's server's remote console
    QAction* Console1;
};

class Tmain : public QMainWindow {
    Q_OBJECT
  public:
    // Runs FormCreate (the first scan starts), then makes the other windows.
    explicit Tmain(Application& application);
    ~Tmain() override;  // stops the workers, if the close did not

    const Forms& Windows() const { return forms_; }
    void ApplyLanguage();  // SetRussian when N5 is ticked, else SetEnglish

    MainSettings CurrentSettings() const;
    DetailsSettings& DetailsWindowSettings() { return details_; }
    const LoadOutcome& Loaded() const { return loaded_; }
    ScanSession& Session() { return *session_; }
    ScanLists& Lists() { return app_.Lists(); }
    const ScanCycle& Cycle() const { return session_->Cycle(); }

    const MenuItems& Items() const { return items_; }
    int ColumnWidth(int column) const;  // as stored: without its grid line
    QTableView* SG() const { return SG_; }
    QTableView* sg2() const { return sg2_; }
    QTabWidget* PC() const { return PC_; }
    QTimer* Timer1() { return &Timer1_; }
    QLabel* StatusPanel(int panel) const { return panel == 0 ? panel0_ : panel1_; }
    QLabel* HiddenRowsLabel() const { return hiddenRows_; }
    ui::GridFilterField* FilterField() const { return filterField_; }
    ui::ServerGridModel* GridModel(int page) const {
        return page == 0 ? scannerModel_ : monitorModel_;
    }

    // Handlers, named after their component and event.
    void Timer1Timer();
    void N19Click();
    void N20Click();
    void perClick();
    void BrcClick();
    void PCChanging();
    void PCChange(int page);
    void N7Click();
    void N18Click();
    void N5Click();
    void nglish1Click();
    void Server1Click();
    void Addserver1Click();
    void Edit1Click();
    void Deleteserver1Click();
    void Exit1Click();
    void Exit2Click();
    void About1Click();
    void SGDblClick();  // the launch: double clicks on SG and sg2, Connect1 and N10
    // The launch of a server's grid row, as a double click on it does.
    void JoinRow(const GridRow& row);
    void FindPlayerClick();  // FindPlayer1 and FindPlayer2
    // The server of a "Recent servers" entry joined: through its grid row where
    // a grid shows it, else asked first; one that does not answer is said so.
    void JoinAddress(const std::string& address);
    // `address` (host:port) added to the watch list as its Add adds a typed one.
    void AddToWatchList(const std::string& address);
    void AddWatch1Click();
    // The "Recent servers" menus: 1 of the File menu, 2 of the tray's.
    QMenu* RecentServers(int which) const { return which == 1 ? RecentMenu1_ : RecentMenu2_; }
    PlayerFinder* Finder() { return playerFinder_.get(); }
    SlotAlerts& Alerts() { return *slotAlerts_; }
    FriendNews& Friends() { return *friendNews_; }
    ui::FriendsDialog& FriendsWindow() { return *friendsDialog_; }
    void SlotFreeClick();
    void SlotJoinClick();
    void AnswerWatchClick();
    void FriendsClick();
    void FriendNewsClick();
    void AddFriend(const std::string& player);
    void FriendsChanged(const std::vector<Friend>& friends);
    // The watches, their marks or their news changed: the grids, the tray's
    // tip and the tray's own watch follow.
    void WatchesChanged();
    void ShowTrayTip();
    SlotAlerts* SlotNews() const { return slotAlerts_; }
    void HalfLifedir1Click();
    void HalfLife21Click();
    void CDeath1Click();
    void CopyAddressClick();   // the selected row's host:port to the clipboard
    void CopyConnectClick();   // "connect host:port"
    void GridFilterChanged();  // the filter text or a View tick changed
    void Filter1Click();
    void FilterAccepted();   // Return in the filter field: joins as the grid's Return does
    void IntoGrid();         // Down or Tab in the filter field
    void CountBots1Click();  // the grids and the details count bots apart, or no more
    void Chart1Click();      // the players and ping chart in the details window, or not
    // The address of the server last chosen for the launch.
    const std::string& SelectedAddress() const { return selectedAddress_; }
    // The launch with other processes, for tests.
    void SetLaunchProcesses(launch::LaunchProcesses& processes);
    void SaveSettings();
    void Serverinfo1Click(DetailsRequest::Source source);
    void ApplicationEvents1Minimize();
    void TrayIcon1DblClick();
    void TrayIcon1Click();
    // Minimises the application as the minimise button does (into the tray where
    // the desktop has one).
    void Minimise();
    bool InTray() const;
    // Another start asked for the window: from the tray as a double click on
    // the icon brings it, else raised and activated where it is.
    void ShowAsked();
    QSystemTrayIcon* TrayIcon1() const;

    // The grid of the visible tab, and its selected row (the first data row when
    // none is selected).
    QTableView* CurrentGrid() const;
    GridRow CurrentRow() const;
    // The server rows of the visible grid, in the model's order.
    std::vector<GridRow> ShownRows() const;
    // The text the tray icon shows for the server last asked about.
    const QString& TrayHint() const;
    DetailsRequest& Details() { return *detailsRequest_; }
    DetailsChart& Chart() { return *detailsChart_; }
    void ForgetPasswordsClick();
    void ConsoleClick();  // Console1: the selected row's console
    ConsoleHost& Consoles() { return *consoles_; }

  protected:
    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery
    void changeEvent(QEvent* event) override;      // minimise and restore

  private:
    void BuildMenus();
    void ServerinfoItemClick();  // Serverinfo1 and Serverinfo2
    void BuildPages();
    void BuildStatusBar();
    void BuildWindows();
    void AttachLaunchDialogs();
    void AttachLaunch();
    void AttachDetails();
    void FormCreate();
    void FormCloseQuery();
    // Every worker that sends or hands back, stopped; see the definition for the order.
    void StopWorkers();
    // The stored geometry held to the screen it is on: sizes the design and
    // the screen allow, a place inside the screen's free area.
    MainSettings FitToScreen(MainSettings s, bool widthRule) const;
    void ApplySettings(const MainSettings& loaded, bool widthRule);
    void ApplyWidthRule();
    // Shows the settings in force: every tick, and the items enabled or shown by one.
    void ShowSettings();
    void ShowCycleState();
    void ApplyGrid(Page page, std::vector<GridRow> grid, ui::PreparedRows prepared);
    void ShowHiddenRows();  // the status bar's count for the visible grid
    void WentToTray();      // minimised: into the tray, or onto the taskbar
    void CameBack();        // shown again from there
    void RedrawChart();
    void WatchListChanged(bool changed);
    void RecordJoin(const GridRow& row);
    void HistoryChanged();  // the recent servers' menus follow
    // The row of `address` in either grid, when one shows it answering.
    std::optional<GridRow> ShownRowOf(const std::string& address) const;
    LanguageScope Scope() const;

    Application& app_;
    const MainEnvironment& env_;
    // The settings in force, the application's: the menus' ticks show them and
    // write them there. Only the geometry and the column widths live in the widgets.
    MainSettings& settings_;
    ui::OuterHeight outerHeight_{*this};  // `Height` is the outer height
    std::vector<std::pair<QAction*, bool MainSettings::*>> ticks_;
    DetailsSettings& details_;
    LoadOutcome& loaded_;
    ScanSession* session_;
    // The windows first, so that what refers to them below is freed before them.
    Forms forms_;
    ui::RangeEditing* rangeEditing_ = nullptr;  // owned by its form
    launch::SystemProcesses systemProcesses_;
    std::unique_ptr<GameLaunchHost> launchHost_;
    std::unique_ptr<launch::GameLaunch> launch_;
    std::unique_ptr<DetailsWindowView> detailsView_;
    std::unique_ptr<DetailsRequest> detailsRequest_;
    std::unique_ptr<DetailsChart> detailsChart_;
    std::unique_ptr<PlayerFinder> playerFinder_;
    std::unique_ptr<ConsoleHost> consoles_;
    std::string selectedAddress_;
    QTimer Timer1_;

    MenuItems items_{};
    QTabWidget* PC_ = nullptr;
    QTableView* SG_ = nullptr;
    QTableView* sg2_ = nullptr;
    ui::ServerGridModel* scannerModel_ = nullptr;
    ui::ServerGridModel* monitorModel_ = nullptr;
    QLabel* panel0_ = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* hiddenRows_ = nullptr;
    ui::GridFilterField* filterField_ = nullptr;
    bool searchInTray_ = false;  // the player search was open when the window went to the tray
    QMenu* PopupMenu1_ = nullptr;
    QMenu* PopupMenu2_ = nullptr;
    QMenu* RecentMenu1_ = nullptr;
    QMenu* RecentMenu2_ = nullptr;
    RecentMenu* recent1_ = nullptr;
    RecentMenu* recent2_ = nullptr;
    GridRow joining_{};             // the row the launch was last asked to join
    TrayPresence* tray_ = nullptr;  // TrayIcon1 and the minimise into it
    SlotAlerts* slotAlerts_ = nullptr;
    TrayWatch* trayWatch_ = nullptr;
    NewsSound* newsSound_ = nullptr;
    FriendNews* friendNews_ = nullptr;
    ui::FriendsDialog* friendsDialog_ = nullptr;
    std::string lastSelected_;  // the address of the row last selected in a grid
};

}  // namespace vistral::app
