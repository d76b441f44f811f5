#pragma once
// The main window: menus, the Scanner and Monitor tabs with their server
// grids, the status bar, the cycle timer and the tray icon. Its handlers stay
// short and hand the work to the subsystem that owns it.

#include <QMainWindow>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>

#include "app/Lang.h"
#include "app/Prompts.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "query/QueryEngine.h"
#include "scan/ScanCycle.h"

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;

namespace vistral::ui {
class TSett;
class RangeDialog;
}  // namespace vistral::ui

namespace vistral::app {

class ServerGridModel;

// What the main window is started with.
struct MainEnvironment {
    SettingsStore* store = nullptr;
    Prompts* prompts = nullptr;
    QString watchListPath = QStringLiteral("servers.scn");
    QueryEngine::Echo echo = QueryEngine::Echo::IfAllowed;
};

// The four lines a new watch list starts with.
std::vector<std::string> DefaultWatchList();

class Tmain : public QMainWindow, private CycleActions {
    Q_OBJECT
  public:
    explicit Tmain(const MainEnvironment& environment);  // runs FormCreate
    ~Tmain() override;

    // The other windows the language switch reaches; set once they exist.
    void SetLanguageWindows(std::vector<QWidget*> dialogs);
    // The range dialog's form: Server1 opens it over the sweep range in force.
    void AttachRangeDialog(ui::TSett& form);
    void ApplyLanguage();  // SetRussian when N5 is ticked, else SetEnglish

    MainSettings CurrentSettings() const;
    DetailsSettings& Details() { return details_; }
    const LoadOutcome& Loaded() const { return loaded_; }
    ScanLists& Lists() { return lists_; }
    const ScanCycle& Cycle() const { return *cycle_; }

    QAction* Action(const char* name) const;
    int ColumnWidth(int column) const;  // as stored: without its grid line
    QTableView* SG() const { return SG_; }
    QTableView* sg2() const { return sg2_; }
    QTabWidget* PC() const { return PC_; }
    QTimer* Timer1() { return &Timer1_; }
    QLabel* StatusPanel(int panel) const { return panel == 0 ? panel0_ : panel1_; }
    ServerGridModel* GridModel(int page) const { return page == 0 ? scannerModel_ : monitorModel_; }

    // Handlers, named after their component and event.
    void Timer1Timer();
    void N19Click();
    void N20Click();
    void perClick();
    void BrcClick();
    void PCChanging();
    void PCChange(int page);
    void N2Click();
    void CD1Click();
    void N7Click();
    void N16Click();
    void N18Click();
    void N5Click();
    void nglish1Click();
    void Server1Click();
    void Addserver1Click();
    void Edit1Click();
    void Deleteserver1Click();
    void Exit1Click();
    void Exit2Click();
    void SaveSettings();

  protected:
    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery

  private:
    void BuildMenus();
    void BuildPages();
    void BuildStatusBar();
    void FormCreate();
    void FormCloseQuery();
    void ApplySettings(const MainSettings& s, bool widthRule);
    void ApplyWidthRule();
    void ShowCycleState();
    LanguageScope Scope() const;

    // CycleActions
    void StartScanPass() override;
    void StopScanPass() override;
    void StartRefresh() override;

    void StopWorkers();

    MainEnvironment env_;
    MainSettings settings_;  // the in-memory texts; ticks and geometry live in the widgets
    DetailsSettings details_;
    LoadOutcome loaded_;
    std::vector<QWidget*> dialogs_;
    ui::RangeDialog* rangeDialog_ = nullptr;  // owned by its form
    void WatchListChanged(bool changed);

    ScanLists lists_;
    std::unique_ptr<QueryEngine> engine_;
    std::unique_ptr<ScanCycle> cycle_;
    QTimer Timer1_;

    // Worker threads: scan passes and refreshes, several of each may run at once.
    struct Worker {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    void StartWorker(std::function<void(std::stop_token)> body);
    std::list<Worker> workers_;
    std::stop_source latestPass_;
    bool closed_ = false;

    QTabWidget* PC_ = nullptr;
    QTableView* SG_ = nullptr;
    QTableView* sg2_ = nullptr;
    ServerGridModel* scannerModel_ = nullptr;
    ServerGridModel* monitorModel_ = nullptr;
    QLabel* panel0_ = nullptr;
    QLabel* panel1_ = nullptr;
    QMenu* PopupMenu1_ = nullptr;
    QMenu* PopupMenu2_ = nullptr;
    QSystemTrayIcon* TrayIcon1_ = nullptr;
};

}  // namespace vistral::app
