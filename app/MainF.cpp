/*
 * Builds the main window around two server grids and carries events between the user, the scan
 * session and the helpers for joins, details, news and the tray. The constructor makes menus,
 * pages and status bar first, then the helpers that point into them; FormCreate then applies the
 * stored settings and starts the application, and BuildWindows makes the dialogs last. Menu and
 * grid actions write settings_ or tell the session's cycle, and ShowCycleState then copies the
 * cycle's state to the timer, the items and the status panel. Refreshed rows come back through the
 * window hooks into ApplyGrid. On closing, the settings are saved and the workers stopped before
 * the application is closed.
 */
#include "app/MainF.h"

#include <cstdio>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <utility>

#include "app/BroadcastStatus.h"
#include "app/ConsoleHost.h"
#include "app/DetailsChart.h"
#include "app/DetailsWindowView.h"
#include "app/FriendNews.h"
#include "app/FriendsFile.h"
#include "app/GridKeys.h"
#include "app/GridTipTexts.h"
#include "app/LineBreaks.h"
#include "app/NewsSound.h"
#include "app/PlayerFinder.h"
#include "app/ProgramTitle.h"
#include "app/RecentMenu.h"
#include "app/SlotAlerts.h"
#include "app/SweepHint.h"
#include "app/TrayPresence.h"
#include "app/TrayText.h"
#include "app/TrayWatch.h"
#include "app/WatchListEditing.h"
#include "assets/AppIcon.h"
#include "query/TextCodec.h"
#include "scan/ServerGrid.h"
#include "scan/WatchListEditor.h"
#include "ui/CDpath.h"
#include "ui/FriendsDialog.h"
#include "ui/GameLaunchForm.h"
#include "ui/GridColumns.h"
#include "ui/GridFilterField.h"
#include "ui/GridGeometry.h"
#include "ui/GridMouse.h"
#include "ui/GridSortFilter.h"
#include "ui/ModalPlacement.h"
#include "ui/MyAbout.h"
#include "ui/PlayerSearchWindow.h"
#include "ui/Pls.h"
#include "ui/RangeEditing.h"
#include "ui/RowMarks.h"
#include "ui/ScreenFit.h"
#include "ui/ServerGridModel.h"
#include "ui/ServerGridView.h"
#include "ui/SettHL.h"
#include "ui/setthl2.h"
#include "ui/setts.h"

namespace vistral::app {
namespace {

using ui::kGridLine;

// The caption an item shows before the first language switch: its own design
// caption, or else its Russian text.
QString DesignCaption(const char* name, const char* design = nullptr) {
    // A caption given in the menu table wins without a look at the caption table: Flie1 shows
    // "&Файл" until a language switch sets its text.
    if (design != nullptr) {
        return QString::fromUtf8(design);
    }
    // A linear search by content: qstrcmp compares the characters, so the two names need not be
    // the same pointer.
    for (const Caption& caption : Captions()) {
        if (qstrcmp(caption.window, "main") == 0 && qstrcmp(caption.component, name) == 0) {
            return caption.russian;
        }
    }
    // A name with no row under "main" gets a null string, so the entry is made with an empty
    // caption and nothing fails.
    return {};
}

// A menu, an item or a separator of the main window. Its texts are those of
// the caption table under its name.
struct MenuEntry {
    // The kind decides which of the fields below BuildMenus reads: a Menu or a Separator uses no
    // item, click, tick or shortcut, and a Twin uses just its parent and its item.
    enum Kind {
        Menu,
        Item,
        Twin,  // an item already made, shown in one more menu
        Separator
    } kind;
    // Becomes the object name, by which the language switch finds the component. For a Menu it is
    // also the key that later entries give as their parent.
    const char* name;
    const char* parent;            // a menu's name; "" for the menu bar, none for a popup menu
    const char* design = nullptr;  // the design caption, where it is not the Russian text
    // The member of MenuItems that receives the new action. A Twin reads the same member instead
    // of filling it, so its row must stand below the row of the Item it repeats.
    QAction* MenuItems::*item = nullptr;
    // Connected to QAction::triggered, so it runs when the item is chosen and not when code calls
    // setChecked on it.
    void (Tmain::*click)() = nullptr;
    bool MainSettings::*tick = nullptr;  // the setting the item's tick shows and sets
    bool checkable = false;              // ticked, though not a setting
    int shortcut = 0;
};

}  // namespace

// The order of the steps matters: later ones take pointers and references that earlier ones have
// filled. Lambdas that name a member made further down, such as slotAlerts_ in the tray's news
// hook, read it when they run, so they must not be called before that member exists.
Tmain::Tmain(Application& application)
    : app_(application),
      env_(application.Environment()),
      settings_(application.Settings()),
      details_(application.DetailsWindowSettings()),
      loaded_(application.Loaded()),
      session_(&application.Session()) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromUtf8(kProgramTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const WindowGeometry& design = kMainDesignGeometry;
    setGeometry(design.left, design.top, design.width, design.height);
    // Equal minimum and maximum pin the width, so the user can drag the height alone.
    // ApplyWidthRule later holds the width to what the columns need.
    setMinimumWidth(design.width);
    setMaximumWidth(design.width);
    // Before BuildPages, which hands the items and the popup menus to the grids' key handling.
    BuildMenus();
    BuildPages();
    BuildStatusBar();
    Timer1_.setObjectName(QStringLiteral("Timer1"));
    // The timer is set up but not started here; ShowCycleState starts and stops it as the cycle's
    // state asks.
    Timer1_.setInterval(ScanCycle::kFirstStage);
    connect(&Timer1_, &QTimer::timeout, this, &Tmain::Timer1Timer);
    setWindowIcon(assets::AppIcon());
    // Takes PopupMenu1_ and Exit2 by reference, so the menus must be built by now.
    tray_ = new TrayPresence(*this, *PopupMenu1_, *items_.Exit2,
                             {.hidden = [this] { WentToTray(); },
                              .restored = [this] { CameBack(); },
                              .news = [this] { return slotAlerts_->TrayLines(); }});
    // The written return type of the history hook keeps it a reference to the application's list.
    // Without it the lambda would return a copy of the vector.
    const RecentMenu::Hooks recent{
        .history = [this]() -> const std::vector<JoinedServer>& { return app_.Joins(); },
        .join = [this](const std::string& address) { JoinAddress(address); },
        .addToWatchList = [this](const std::string& address) { AddToWatchList(address); },
        .clear =
            [this] {
                app_.ClearJoins();
                HistoryChanged();
            }};
    recent1_ = new RecentMenu(*RecentMenu1_, recent);
    // The tray's submenu has the same hooks plus a condition: it is allowed while the window is in
    // the tray. WentToTray and CameBack update it because that answer changes there.
    RecentMenu::Hooks inTray = recent;
    inTray.allowed = [this] { return tray_->InTray(); };
    recent2_ = new RecentMenu(*RecentMenu2_, inTray);
    newsSound_ = new NewsSound(this);
    // Built after tray_, whose icon it is given, and before trayWatch_ and friendNews_, which pass
    // their rows and finds on to it.
    slotAlerts_ = new SlotAlerts(
        tray_->Icon(), *this,
        {.join = [this](const GridRow& row) { JoinRow(row); },
         .inTray = [this] { return tray_->InTray(); },
         .trayBody = [this](const ui::ShownText& text) { return tray_->Text().Body(text); },
         .changed = [this] { WatchesChanged(); },
         .sound = [this] { return settings_.NewsSound; },
         .playSound = [this] { newsSound_->Play(); },
         .botsApart = [this] { return settings_.CountBots; }},
        this);
    trayWatch_ = new TrayWatch(
        *session_,
        {.servers = [this] { return slotAlerts_->Watch().Addresses(); },
         .cycleResting =
             [this] {
                 // Both tests are needed: the timer can be stopped while a pass is still running,
                 // and between passes the status is idle while the timer still counts.
                 return !Timer1_.isActive() && session_->State().passStatus != kScanningStatus;
             },
         .refreshed = [this](const std::vector<GridRow>& rows) { slotAlerts_->Refreshed(rows); }},
        this);
    // SlotFree1 and SlotJoin1 are the same actions in both menus, so their state is set just
    // before either menu opens, for the row selected in the grid in front.
    for (QMenu* menu : {PopupMenu1_, PopupMenu2_}) {
        connect(menu, &QMenu::aboutToShow, this, [this] {
            slotAlerts_->ShowItems(*items_.SlotFree1, *items_.SlotJoin1, CurrentRow());
        });
    }
    // The rows come from ShownRows, so the friends are looked for among the servers of the tab in
    // front at the time of asking.
    friendNews_ = new FriendNews(
        {.rows = [this] { return ShownRows(); },
         .on = [this] { return settings_.FriendNews; },
         .found =
             [this](const GridRow& row, const std::string& player) {
                 slotAlerts_->Tell({{row, ServerChange::FriendPlays, false, player}});
             }},
        {}, this);
    friendsDialog_ = new ui::FriendsDialog(this);
    // An empty path stands for no friends file: nothing is read here, and FriendsChanged writes
    // nothing.
    if (!env_.friendsPath.isEmpty()) {
        QString error;
        // What ReadFriends returns is put in force even when it also reports an error; the error
        // goes to stderr and the window still opens.
        friendNews_->SetFriends(ReadFriends(env_.friendsPath, &error));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "vistral: the friends list %s could not be read: %s\n",
                         qPrintable(env_.friendsPath), qPrintable(error));
        }
    }
    // AnswerWatch2 has no twin in the Scanner's menu, so it is prepared for this menu alone.
    connect(PopupMenu2_, &QMenu::aboutToShow, this,
            [this] { slotAlerts_->ShowAnswerItem(*items_.AnswerWatch2, CurrentRow()); });
    for (QTableView* grid : {SG_, sg2_}) {
        ui::SetRowMarks(grid, [this](const GridRow& row) { return slotAlerts_->Mark(row); });
        // A row's news is seen when the user moves the selection onto it; a
        // refresh that keeps the selection where it was is not a look.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
            const GridRow row = CurrentRow();
            // The address is compared, not the row number: a server that a refresh moves from row
            // 3 to row 5 changes the current row but leaves lastSelected_ equal, and its news
            // stays unseen.
            if (Cell(row, GridColumn::Address) != lastSelected_) {
                lastSelected_ = Cell(row, GridColumn::Address);
                slotAlerts_->Selected(row);
            }
        });
    }
    // Runs while forms_ is still empty, so code reached from here must test a form before using
    // it, as SaveSettings does with the details window.
    FormCreate();
    BuildWindows();
}

// The workers stop first, then the hooks are emptied: they capture this window, and the
// application must not call them once its members are gone.
Tmain::~Tmain() {
    StopWorkers();
    app_.SetWindowHooks({});
}

// Walks one table from top to bottom and makes a menu, separator, twin or item from each row. A
// row's parent must stand above it, because menus.at throws for a name not yet entered. Items of
// one menu may be spread over the table; their order within the menu is the order of their rows.
void Tmain::BuildMenus() {
    using E = MenuEntry;
    using I = MenuItems;
    using S = MainSettings;
    using T = Tmain;
    // In the order the menus show them.
    static const MenuEntry kMenus[]{
        {E::Menu, "Flie1", "", "&Файл"},
        {E::Item, "adds", "Flie1", "Добавить серв", &I::adds, &T::Addserver1Click},
        {E::Item, "dels", "Flie1", "Удалить серв", &I::dels, &T::Deleteserver1Click},
        {E::Item, "edits", "Flie1", nullptr, &I::edits, &T::Edit1Click},
        {E::Item, "FindPlayer1", "Flie1", nullptr, &I::FindPlayer1, &T::FindPlayerClick, nullptr,
         false, (Qt::CTRL | Qt::Key_F).toCombined()},
        {E::Menu, "Recent1", "Flie1"},
        {E::Separator, "N14", "Flie1"},
        {E::Item, "Exit1", "Flie1", "&Выход", &I::Exit1, &T::Exit1Click},
        {E::Item, "Friends1", "Flie1", nullptr, &I::Friends1, &T::FriendsClick},

        {E::Menu, "Setting1", "", "&Настройки"},
        {E::Menu, "ScanT", "Setting1"},
        {E::Item, "per", "ScanT", nullptr, &I::per, &T::perClick, &S::Per},
        {E::Item, "Brc", "ScanT", nullptr, &I::Brc, &T::BrcClick, &S::Brc},
        {E::Item, "Server1", "Setting1", nullptr, &I::Server1, &T::Server1Click},
        {E::Item, "N20", "Setting1", nullptr, &I::N20, &T::N20Click, &S::AutoS},
        {E::Separator, "N9", "Setting1"},
        {E::Item, "HalfLifedir1", "Setting1", nullptr, &I::HalfLifedir1, &T::HalfLifedir1Click},
        {E::Item, "HalfLife21", "Setting1", nullptr, &I::HalfLife21, &T::HalfLife21Click},
        {E::Separator, "N13", "Setting1"},
        {E::Item, "N18", "Setting1", nullptr, &I::N18, &T::N18Click, &S::CDRun},
        {E::Item, "CD1", "Setting1", "Предупеждение C-Death ", &I::CD1, nullptr, &S::CD},
        {E::Item, "CDeath1", "Setting1", nullptr, &I::CDeath1, &T::CDeath1Click},
        {E::Separator, "N17", "Setting1"},
        {E::Item, "N2", "Setting1", nullptr, &I::N2, nullptr, &S::conf},
        {E::Item, "N16", "Setting1", nullptr, &I::N16, nullptr, &S::Eoc},
        {E::Separator, "N15", "Setting1"},
        {E::Menu, "N4", "Setting1"},
        {E::Item, "N5", "N4", "Русский", &I::N5, &T::N5Click, &S::Rus},
        {E::Item, "nglish1", "N4", "Еnglish ", &I::nglish1, &T::nglish1Click, nullptr, true},
        {E::Separator, "N6", "Setting1"},
        {E::Item, "N7", "Setting1", nullptr, &I::N7, &T::N7Click, &S::Sot},
        {E::Separator, "N23", "Setting1"},
        {E::Menu, "View1", "Setting1"},
        {E::Item, "HideEmpty1", "View1", nullptr, &I::HideEmpty1, &T::GridFilterChanged,
         &S::HideEmpty},
        {E::Item, "HideFull1", "View1", nullptr, &I::HideFull1, &T::GridFilterChanged,
         &S::HideFull},
        {E::Item, "HidePassword1", "View1", nullptr, &I::HidePassword1, &T::GridFilterChanged,
         &S::HidePassword},
        {E::Item, "CountBots1", "View1", nullptr, &I::CountBots1, &T::CountBots1Click,
         &S::CountBots},
        {E::Item, "Filter1", "View1", nullptr, &I::Filter1, &T::Filter1Click, nullptr, false,
         (Qt::CTRL | Qt::Key_L).toCombined()},
        {E::Item, "Chart1", "View1", nullptr, &I::Chart1, &T::Chart1Click, &S::Chart},
        {E::Item, "Sound1", "Setting1", nullptr, &I::Sound1, nullptr, &S::NewsSound},
        {E::Item, "FriendNews1", "Setting1", nullptr, &I::FriendNews1, &T::FriendNewsClick,
         &S::FriendNews},

        {E::Item, "N19", "", nullptr, &I::N19, &T::N19Click, nullptr, false, Qt::Key_F5},

        {E::Menu, "n8", "", "?"},
        {E::Item, "Help1", "n8", "О программе...", &I::Help1, &T::About1Click},

        // The Scanner grid's menu, and the tray icon's.
        {E::Menu, "PopupMenu1", nullptr},
        {E::Item, "Serverinfo1", "PopupMenu1", "Server &info", &I::Serverinfo1,
         &T::ServerinfoItemClick},
        {E::Separator, "N1", "PopupMenu1"},
        {E::Item, "Connect1", "PopupMenu1", "&Connect ", &I::Connect1, &T::SGDblClick},
        {E::Item, "FindPlayer2", "PopupMenu1", nullptr, &I::FindPlayer2, &T::FindPlayerClick},
        {E::Item, "AddWatch1", "PopupMenu1", nullptr, &I::AddWatch1, &T::AddWatch1Click},
        {E::Item, "Console1", "PopupMenu1", nullptr, &I::Console1, &T::ConsoleClick},
        {E::Separator, "N21", "PopupMenu1"},
        {E::Item, "CopyAddress1", "PopupMenu1", "Copy address", &I::CopyAddress1,
         &T::CopyAddressClick},
        {E::Item, "CopyConnect1", "PopupMenu1", "Copy connect command", &I::CopyConnect1,
         &T::CopyConnectClick},
        {E::Separator, "SlotSep1", "PopupMenu1"},
        {E::Item, "SlotFree1", "PopupMenu1", nullptr, &I::SlotFree1, &T::SlotFreeClick, nullptr,
         true},
        {E::Item, "SlotJoin1", "PopupMenu1", nullptr, &I::SlotJoin1, &T::SlotJoinClick, nullptr,
         true},
        // Shown only in the tray; above Exit, which stays the tray menu's last item.
        {E::Menu, "Recent2", "PopupMenu1"},
        {E::Separator, "N3", "PopupMenu1"},
        {E::Item, "Exit2", "PopupMenu1", "&Exit", &I::Exit2, &T::Exit2Click},

        // The Monitor grid's menu; its twins of the Scanner's items are the same items.
        {E::Menu, "PopupMenu2", nullptr},
        {E::Item, "Serverinfo2", "PopupMenu2", "Server info", &I::Serverinfo2,
         &T::ServerinfoItemClick},
        {E::Separator, "N12", "PopupMenu2"},
        {E::Item, "N10", "PopupMenu2", "Connect ", &I::N10, &T::SGDblClick},
        {E::Separator, "N11", "PopupMenu2"},
        {E::Item, "Addserver1", "PopupMenu2", "Add server", &I::Addserver1, &T::Addserver1Click},
        {E::Item, "Deleteserver1", "PopupMenu2", "Delete server", &I::Deleteserver1,
         &T::Deleteserver1Click},
        {E::Item, "Edit1", "PopupMenu2", "Edit...", &I::Edit1, &T::Edit1Click},
        {E::Twin, "FindPlayer2", "PopupMenu2", nullptr, &I::FindPlayer2},
        {E::Twin, "Console1", "PopupMenu2", nullptr, &I::Console1},
        {E::Separator, "N22", "PopupMenu2"},
        {E::Twin, "CopyAddress1", "PopupMenu2", nullptr, &I::CopyAddress1},
        {E::Twin, "CopyConnect1", "PopupMenu2", nullptr, &I::CopyConnect1},
        {E::Separator, "SlotSep2", "PopupMenu2"},
        {E::Twin, "SlotFree1", "PopupMenu2", nullptr, &I::SlotFree1},
        {E::Twin, "SlotJoin1", "PopupMenu2", nullptr, &I::SlotJoin1},
        {E::Item, "AnswerWatch2", "PopupMenu2", nullptr, &I::AnswerWatch2, &T::AnswerWatchClick,
         nullptr, true},
        {E::Item, "ForgetPasswords1", "Setting1", nullptr, &I::ForgetPasswords1,
         &T::ForgetPasswordsClick},
    };

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    std::map<std::string, QMenu*> menus;
    for (const MenuEntry& e : kMenus) {
        // A null parent and an empty one both give no menu here, and the Menu branch tells them
        // apart by e.parent: Flie1 has "" and goes on the bar, PopupMenu1 has null and is attached
        // to nothing.
        QMenu* parent = e.parent && *e.parent ? menus.at(e.parent) : nullptr;
        const QString caption = DesignCaption(e.name, e.design);
        if (e.kind == MenuEntry::Menu) {
            // The owner is the parent menu or this window, which deletes it. The cast gives the
            // two branches of the conditional one common type.
            auto* menu = new QMenu(caption, parent ? static_cast<QWidget*>(parent) : this);
            menu->setObjectName(QLatin1String(e.name));
            if (parent) {
                parent->addMenu(menu);
            } else if (e.parent) {
                bar->addMenu(menu);
            }
            menus[e.name] = menu;
            continue;
        }
        if (e.kind == MenuEntry::Separator) {
            // Parent is used without a test here and for a twin, so a row of either kind has to
            // name a menu.
            parent->addSeparator()->setObjectName(QLatin1String(e.name));
            continue;
        }
        if (e.kind == MenuEntry::Twin) {
            // The very same action is shown in a second menu, so its caption, tick and enabled
            // state cannot differ between the two.
            parent->addAction(items_.*e.item);
            continue;
        }
        // An item with an empty parent becomes a direct entry of the menu bar; N19, the refresh
        // item, is one.
        QAction* action = parent ? parent->addAction(caption) : bar->addAction(caption);
        action->setObjectName(QLatin1String(e.name));
        items_.*e.item = action;
        if (e.shortcut != 0) {
            action->setShortcut(e.shortcut);
            // Application-wide, so that the key also works while another window of the program,
            // such as the details window, is active.
            action->setShortcutContext(Qt::ApplicationShortcut);
            addAction(action);  // works while the menu bar has no focus
        }
        if (e.tick) {
            // The tick shows the setting, and a click on it is the setting's change.
            action->setCheckable(true);
            // Set before the connection below, so showing the starting value does not write it
            // back.
            action->setChecked(settings_.*e.tick);
            // QAction emits toggled before triggered, so the setting already has its new value
            // when the click handler runs. Toggled also follows a setChecked from code, which
            // means ShowSettings writes through this connection but starts no click handler.
            connect(action, &QAction::toggled, this,
                    [this, tick = e.tick](bool on) { settings_.*tick = on; });
            // Remembered so that ShowSettings can set the ticks again from the settings without
            // knowing the table.
            ticks_.emplace_back(action, e.tick);
        }
        // For ticks with no setting of their own: nglish1 is derived from Rus, and the slot and
        // answer items follow the selected server.
        if (e.checkable) {
            action->setCheckable(true);
        }
        if (e.click) {
            connect(action, &QAction::triggered, this, e.click);
        }
    }
    // The two exclusive choices: the scan type and the language.
    for (auto [first, second] :
         {std::pair{items_.per, items_.Brc}, std::pair{items_.N5, items_.nglish1}}) {
        // A QActionGroup is exclusive by default, so ticking one item unticks the other and writes
        // that one's setting as well. A click on nglish1 unticks N5, which sets settings_.Rus to
        // false before nglish1Click runs.
        auto* group = new QActionGroup(this);
        group->addAction(first);
        group->addAction(second);
    }
    PopupMenu1_ = menus.at("PopupMenu1");
    RecentMenu1_ = menus.at("Recent1");
    RecentMenu2_ = menus.at("Recent2");
    PopupMenu2_ = menus.at("PopupMenu2");
    // Disabled until ShowCycleState sets them from the cycle's state.
    for (QAction* item : {items_.adds, items_.dels, items_.edits}) {
        item->setEnabled(false);
    }
    items_.Brc->setToolTip(QStringLiteral("Аналог команды Slist"));
}

// Makes the two grids, their tabs and the filter field, and connects mouse, keys and menus to the
// items made by BuildMenus. Both grids get the same treatment, except that removal by key is set
// for the Monitor grid alone.
void Tmain::BuildPages() {
    PC_ = new QTabWidget(this);
    PC_->setObjectName(QStringLiteral("PC"));
    PC_->setDocumentMode(true);
    scannerModel_ = new ui::ServerGridModel(this);
    monitorModel_ = new ui::ServerGridModel(this);
    SG_ = ui::MakeServerGrid(this, "SG", scannerModel_, true);
    sg2_ = ui::MakeServerGrid(this, "sg2", monitorModel_, false);
    // The filters installed here are the ones that SortFilterOf is asked for later, for the sort
    // order in FormCreate and the hidden count in ShowHiddenRows.
    ui::InstallGridSortFilter(SG_);
    ui::InstallGridSortFilter(sg2_);
    InstallGridTipTexts(SG_);
    InstallGridTipTexts(sg2_);
    // The order fixes the tab indexes: TS1 with SG_ is 0 and TS2 with sg2_ is 1. CurrentGrid and
    // PCChange rely on these numbers.
    for (const auto& [name, grid] : {std::pair{"TS1", SG_}, std::pair{"TS2", sg2_}}) {
        // Made without a parent; addTab below gives it to the tab widget, which then owns it.
        auto* tab = new QWidget;
        tab->setObjectName(QLatin1String(name));
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        PC_->addTab(tab, DesignCaption(name));
    }
    // A press on either grid brings the details window to the front when it is shown.
    const auto raiseDetails = [this] { ui::RaiseIfVisible(forms_.details.get()); };
    ui::InstallServerGridPress(SG_, raiseDetails);
    ui::InstallServerGridPress(sg2_, raiseDetails);
    // The two grids keep equal column widths, so ApplyWidthRule can measure SG_ alone, whichever
    // grid the user dragged.
    ui::InstallColumnWidthSync(SG_, sg2_, [this](int) { ApplyWidthRule(); });
    for (const auto& [grid, menu] : {std::pair{SG_, &PopupMenu1_}, std::pair{sg2_, &PopupMenu2_}}) {
        // With the custom policy the view opens no menu itself but sends a position in viewport
        // coordinates. It is therefore mapped through the viewport; mapping through the grid would
        // be off by the size of the headers.
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [grid, menu](const QPoint& at) {
            (*menu)->popup(grid->viewport()->mapToGlobal(at));
        });
    }
    InstallGridKeys(*SG_, {.join = items_.Connect1,
                           .info = items_.Serverinfo1,
                           .copyAddress = items_.CopyAddress1,
                           .copyConnect = items_.CopyConnect1,
                           .menu = PopupMenu1_});
    // Joining, details and removal use the Monitor menu's own items, while the two copy items are
    // the Scanner's, shared as twins.
    InstallGridKeys(*sg2_, {.join = items_.N10,
                            .info = items_.Serverinfo2,
                            .copyAddress = items_.CopyAddress1,
                            .copyConnect = items_.CopyConnect1,
                            .remove = items_.Deleteserver1,
                            .menu = PopupMenu2_});
    // Escape anywhere in the window puts the details window away: it opens
    // without the focus, so its own Escape is rarely at hand.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { forms_.details->close(); });
    // A double click sends clicked for its first click, so the details are requested before
    // SGDblClick starts the join. The launch host's closeDetails hook is there to put that window
    // away again.
    for (QTableView* grid : {SG_, sg2_}) {
        connect(grid, &QAbstractItemView::clicked, this,
                [this] { Serverinfo1Click(DetailsRequest::Source::GridClick); });
        connect(grid, &QAbstractItemView::doubleClicked, this, &Tmain::SGDblClick);
    }
    // Connected after the tabs were added, since adding the first one already emits
    // currentChanged. The signal comes after the switch, so PCChanging and PCChange run back to
    // back with the new tab already in front.
    connect(PC_, &QTabWidget::currentChanged, this, [this](int index) {
        PCChanging();
        PCChange(index);
    });
    // The filter field sits above the tabs, out of sight (and taking no room) until opened.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The changed hook ignores the text it is given, because GridFilterChanged reads the field
    // itself together with the settings.
    filterField_ =
        new ui::GridFilterField(this, {.changed = [this](const QString&) { GridFilterChanged(); },
                                       .closed = [this] { CurrentGrid()->setFocus(); },
                                       .accepted = [this] { FilterAccepted(); },
                                       .intoGrid = [this] { IntoGrid(); }});
    column->addWidget(filterField_);
    column->addWidget(PC_);
    setCentralWidget(central);
}

void Tmain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // The status text is passed with its length, so it needs no terminating zero.
    panel0_ =
        new QLabel(QString::fromUtf8(kIdleStatus.data(), static_cast<int>(kIdleStatus.size())));
    panel0_->setObjectName(QStringLiteral("Panel0"));
    panel0_->setFixedWidth(80);
    panel1_ = new QLabel;
    panel1_->setObjectName(QStringLiteral("Panel1"));
    bar->addWidget(panel0_);
    // The stretch of 1 gives this panel the room left beside the 80 pixels of the first.
    bar->addWidget(panel1_, 1);
    // A permanent widget, so a temporary message from showMessage does not cover it as it covers
    // the two panels.
    hiddenRows_ = new QLabel;
    hiddenRows_->setObjectName(QStringLiteral("HiddenRows"));
    hiddenRows_->hide();  // only while the filter hides rows
    bar->addPermanentWidget(hiddenRows_);
}

// Sets the hooks first, so that nothing reported once the application starts is lost, then applies
// the stored settings and starts it. The state of the cycle is shown last, after the start may
// have changed it.
void Tmain::FormCreate() {
    app_.SetWindowHooks({
        .headers = [] { return ui::GridHeadersIn(Texts()); },
        .gridReady =
            [this](Page page, std::vector<GridRow> grid, ui::PreparedRows prepared) {
                ApplyGrid(page, std::move(grid), std::move(prepared));
            },
        .cycleChanged = [this] { ShowCycleState(); },
        .detailsReceived = [this](DetailsReply reply) { detailsRequest_->Received(reply); },
        .broadcastFailure =
            [this](const std::string& why) { ShowBroadcastFailure(*statusBar(), why); },
        .passEnded =
            [this](ScanMode mode, bool anyRow) {
                // A text is worked out just for a sweep that found no row. A sweep with rows or a
                // pass of another mode hands over an empty string instead.
                ShowSweepHint(*statusBar(),
                              mode == ScanMode::Sweep && !anyRow
                                  ? EmptySweepHint(settings_.range, env_.localNetworks(), Texts())
                                  : QString());
            },
        .gridSort =
            [this](Page page) {
                return ui::SortFilterOf(*(page == Page::Scanner ? SG_ : sg2_))->Sort();
            },
    });
    // Without a store nothing is applied: the window keeps its design geometry and the settings
    // their starting values.
    if (env_.store) {
        // The width rule is applied at the start when the settings were loaded complete; otherwise
        // the design width stays.
        ApplySettings(app_.StoredSettings(), loaded_.complete);
    }
    // Taken from the window and not from the file: the place, height and column widths may have
    // been fitted to the screen by ApplySettings.
    app_.Start(CurrentSettings());
    HistoryChanged();  // as read by the start
    ShowCycleState();
    // A socket error does not stop the program; the window opens with the message in a permanent
    // label.
    if (const std::string& error = session_->Engine().SocketError(); !error.empty()) {
        // Nothing can be scanned; say so where the user looks.
        auto* socketError = new QLabel(QString::fromStdString(error));
        socketError->setObjectName(QStringLiteral("SocketError"));
        statusBar()->addPermanentWidget(socketError);
    }
}

// Makes the forms before the helpers that keep references to them. Scope and StopWorkers use
// pointers filled here without a test, so neither may be called before this has finished.
void Tmain::BuildWindows() {
    forms_.about = std::make_unique<ui::TMyAboutForm>();
    forms_.range = std::make_unique<ui::TSett>();
    forms_.details = std::make_unique<ui::Tplrs>();
    forms_.halfLife = std::make_unique<ui::TSetth>();
    forms_.halfLife2 = std::make_unique<ui::TSetth2>();
    forms_.anticheatPath = std::make_unique<ui::TCDF>();
    forms_.playerSearch = std::make_unique<ui::PlayerSearchWindow>();
    AttachLaunchDialogs();
    AttachLaunch();
    forms_.about->SetUrlOpener([this](const QUrl& url) { env_.prompts->OpenUrl(url); });
    AttachDetails();
    // Joins and additions from the player search go through JoinRow and AddToWatchList, the same
    // methods the grids' items use, so they have the same effects and messages.
    playerFinder_ = std::make_unique<PlayerFinder>(
        *forms_.playerSearch,
        PlayerFinder::Hooks{
            .rows = [this] { return ShownRows(); },
            .join = [this](const GridRow& row) { JoinRow(row); },
            .addFriend = [this](const std::string& player) { AddFriend(player); },
            .addToWatchList =
                [this](const GridRow& row) { AddToWatchList(Cell(row, GridColumn::Address)); }});
    // The new range is stored before the application is told of the change. The closed hook is the
    // counterpart of RangeDialogOpened in Server1Click.
    rangeEditing_ = new ui::RangeEditing(
        *forms_.range, {.settings = [this] { return settings_.range; },
                        .store =
                            [this](const SweepRange& range) {
                                settings_.range = range;
                                app_.SweepRangeChanged();
                            },
                        .inputError = [this] { env_.prompts->Message(Texts().sInputError); },
                        .closed =
                            [this] {
                                session_->Cycle().RangeDialogClosed();
                                ShowCycleState();
                            }});
}

// Loads the details settings first because the window's FormCreate takes its height and columns
// from them. The view, chart and request are then built on that window, and the consoles last,
// since their menu needs the request.
void Tmain::AttachDetails() {
    app_.LoadDetailsSettings();
    ui::Tplrs& window = *forms_.details;
    // The available geometry leaves out task bars and docks, so the window is held to the part of
    // the screen it can really use.
    window.FormCreate(details_.PHeight, details_.columns, screen()->availableGeometry());
    detailsView_ =
        std::make_unique<DetailsWindowView>(window, *this, [this] { return settings_.Rus; });
    detailsChart_ = std::make_unique<DetailsChart>(app_.History(), window, env_.clock);
    detailsRequest_ = std::make_unique<DetailsRequest>(
        *detailsView_,
        DetailsRequest::Hooks{
            .send = [this](const Endpoint& server) { session_->RequestDetails(server); },
            .after =
                [this](std::chrono::milliseconds pause, std::function<void()> rest) {
                    // With this window as the context object, Qt drops the delayed call if the
                    // window is destroyed before the pause is over.
                    QTimer::singleShot(pause, this, std::move(rest));
                },
            .setTrayHint = [this](const ui::ShownText& hint) { tray_->SetHint(hint); },
            .countBotsApart = [this] { return settings_.CountBots; },
            .chosen = [this](const std::string& address) { detailsChart_->ServerChosen(address); },
        });
    // Called as a plain method to put the stored setting in force, as the chart did not exist when
    // ShowSettings set the tick.
    Chart1Click();
    consoles_ = std::make_unique<ConsoleHost>(app_.Passwords(), RconFailureLimit::Shared());
    AttachConsoleMenu(window, *consoles_, *detailsRequest_);
}

// Takes the settings by value and returns the changed copy, so nothing is applied or stored here.
// The height in the settings is the outer one, which is why the frame's height is passed along
// with the window's own limits.
MainSettings Tmain::FitToScreen(MainSettings s, bool widthRule) const {
    const ui::MainPlace fitted =
        ui::FitMainWindow({.left = s.Left,
                           .top = s.Top,
                           .height = s.Height,
                           .columns = {s.columns.begin(), s.columns.end()}},
                          {.width = width(),
                           .frameHeight = outerHeight_.FrameOrAllowance(),
                           .leastColumn = SG_->horizontalHeader()->minimumSectionSize(),
                           .leastHeight = std::max(minimumHeight(), minimumSizeHint().height()),
                           .widthRule = widthRule});
    s.Left = fitted.left;
    s.Top = fitted.top;
    s.Height = fitted.height;
    // Writes back over the same array, so the fitted list must not be longer than the one passed
    // in.
    std::copy(fitted.columns.begin(), fitted.columns.end(), s.columns.begin());
    return s;
}

// Puts a whole set of settings in force on widgets. It does not tell the session's cycle of them;
// that happens through app_.Start, which gets them right after.
void Tmain::ApplySettings(const MainSettings& loaded, bool widthRule) {
    // What is stored may come from another screen, or be damaged: it is held
    // to today's screen before anything is applied, and so saved back sane.
    const MainSettings s = FitToScreen(loaded, widthRule);
    // Stored before the widgets are touched, because ShowSettings and GridFilterChanged below read
    // settings_ and not the local copy.
    settings_ = s;
    for (int i = 0; i < ui::kVisibleColumns; ++i) {
        // Stored widths leave out the grid line and ColumnWidth takes it off again. With a line of
        // 1 pixel, a stored 60 is set as 61 and saved as 60; without the pair the columns would
        // drift with each run.
        SG_->setColumnWidth(i, s.columns[static_cast<std::size_t>(i)] + kGridLine);
        // Copies the width SG_ really took, which the header may have limited, so the two grids
        // start equal.
        sg2_->setColumnWidth(i, SG_->columnWidth(i));
    }
    ShowSettings();
    move(s.Left, s.Top);
    outerHeight_.Set(s.Height);
    // Changing a window flag hides a visible window. This runs during construction, before the
    // window is shown, so it needs no show() as N7Click does.
    setWindowFlag(Qt::WindowStaysOnTopHint, s.Sot);
    if (widthRule) {
        ApplyWidthRule();
    }
    // Setting the ticks ran no click handlers, so the loaded filter settings are handed to the
    // grids here.
    GridFilterChanged();
}

// Goes one way, from settings to items, and can be called whenever a setting was changed by code
// or by a click.
void Tmain::ShowSettings() {
    // Every tick, and every item whose state follows a setting, from the settings alone.
    const bool sweep = settings_.Per;  // read first: a tick of the pair unticks the other
    for (const auto& [item, tick] : ticks_) {
        item->setChecked(settings_.*tick);
    }
    const MenuItems& m = items_;
    // nglish1 has no setting behind it, so it is not in ticks_ and takes the opposite of Rus.
    m.nglish1->setChecked(!settings_.Rus);
    // With Per and Brc both true, the loop ticks per, then Brc, which unticks per and writes Per
    // as false. Ticking per again from the remembered value unticks Brc and leaves Per true and
    // Brc false.
    if (sweep) {
        m.per->setChecked(true);  // of a file with both ticks, the sweep, as the scan does
    }
    // Both items concern the anti-cheat, so they are open while CDRun is on. This is what N18Click
    // and the anticheatOff hook refresh.
    m.CD1->setEnabled(settings_.CDRun);
    m.CDeath1->setEnabled(settings_.CDRun);
    m.N19->setVisible(!settings_.AutoS);
    // Read after the pair above is settled, because Per may have been false for a moment during
    // the loop.
    m.Server1->setEnabled(settings_.Per);
}

// Recomputes the window's width from the column widths and holds it there, so that columns and
// window change together.
void Tmain::ApplyWidthRule() {
    std::array<int, ui::kVisibleColumns> columns{};
    for (int i = 0; i < ui::kVisibleColumns; ++i) {
        columns[static_cast<std::size_t>(i)] = ColumnWidth(i);
    }
    ui::HoldWidth(*this, ui::MainWindowWidth(columns));
}

// Completes settings_ with what the user changes by dragging. Position, height and widths are read
// from the widgets when needed, so settings_ itself may hold older values for them.
MainSettings Tmain::CurrentSettings() const {
    MainSettings s = settings_;
    for (int i = 0; i < ui::kVisibleColumns; ++i) {
        s.columns[static_cast<std::size_t>(i)] = ColumnWidth(i);
    }
    s.Left = x();
    s.Top = y();
    s.Height = outerHeight_.Get();
    return s;
}

int Tmain::ColumnWidth(int column) const {
    return SG_->columnWidth(column) - kGridLine;
}

void Tmain::SaveSettings() {
    if (forms_.details) {  // not yet made while the creation handler runs
        details_.PHeight = forms_.details->PHeight();
        details_.columns = forms_.details->ColumnWidths();
    }
    // Takes the main settings as its argument, so details_ has to be brought up to date before
    // this call.
    app_.SaveSettings(CurrentSettings());
}

// Built anew for each switch, because consoles can open in between and the two path labels must
// carry the current settings.
LanguageScope Tmain::Scope() const {
    LanguageScope scope;
    // A scope holds plain widget pointers, while this method is const; nothing is changed through
    // the pointer here.
    scope.windows.push_back(const_cast<Tmain*>(this));
    for (QWidget* form : std::initializer_list<QWidget*>{
             forms_.range.get(), forms_.halfLife.get(), forms_.halfLife2.get(),
             forms_.anticheatPath.get(), forms_.details.get(), forms_.playerSearch.get(),
             friendsDialog_}) {
        scope.windows.push_back(form);
    }
    for (QWidget* console : consoles_->Windows()) {
        scope.windows.push_back(console);
    }
    scope.russianItem = items_.N5;
    scope.englishItem = items_.nglish1;
    scope.scanStatus = panel1_;
    scope.autoScan = settings_.AutoS;
    // These labels show the game paths, so they are passed with their values to keep a caption
    // from replacing them.
    scope.settingLabels.emplace_back(forms_.halfLife->Label2(), settings_.Path);
    scope.settingLabels.emplace_back(forms_.halfLife2->Label2(), settings_.Path2);
    return scope;
}

// Uses the click handlers, so a language set by code goes through the same steps as one chosen in
// the menu.
void Tmain::ApplyLanguage() {
    settings_.Rus ? N5Click() : nglish1Click();
}

// The texts are switched first, since the hidden-row count and the chart then take their words
// from Texts().
void Tmain::N5Click() {
    SetRussian(Scope());
    ShowHiddenRows();
    RedrawChart();
}

void Tmain::nglish1Click() {
    SetEnglish(Scope());
    ShowHiddenRows();
    RedrawChart();
}

// The chart paints its own words, so a language switch draws it again.
void Tmain::RedrawChart() {
    detailsChart_->Redraw();
}

void Tmain::N7Click() {
    // Asked before the flag changes, which hides the window. One that was hidden already, in the
    // tray for example, must not appear because of this click.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, settings_.Sot);
    if (wasVisible) {
        show();  // changing the flags hides the window
    }
}

// The tick has already written CDRun; this opens or greys CD1 and CDeath1 to match.
void Tmain::N18Click() {
    ShowSettings();
}

// The cycle is told before the dialog runs and hears of its end through the closed hook set in
// BuildWindows, so the two calls must stay a pair.
void Tmain::Server1Click() {
    session_->Cycle().RangeDialogOpened();
    ShowCycleState();
    ui::PlaceAbove(*forms_.range, this);
    rangeEditing_->Exec(this);
}

// The common end of the watch list actions. False means the list was left as it was, and then
// neither the application nor the cycle's display is touched.
void Tmain::WatchListChanged(bool changed) {
    if (changed) {
        app_.WatchListEdited();
        ShowCycleState();
    }
}

void Tmain::Addserver1Click() {
    WatchListChanged(app::AddServer(*env_.prompts, Texts(), Lists().monitor));
}

void Tmain::Edit1Click() {
    WatchListChanged(app::EditServer(*env_.prompts, Texts(), Lists().monitor,
                                     SelectedMonitorEntry(*sg2_, *monitorModel_)));
}

void Tmain::Deleteserver1Click() {
    WatchListChanged(app::DeleteServer(*env_.prompts, Texts(), Lists().monitor,
                                       SelectedMonitorEntry(*sg2_, *monitorModel_)));
}

// Saves, then closes; closeEvent leads through FormCloseQuery, which saves as well. Exit2Click
// relies on that path alone.
void Tmain::Exit1Click() {
    SaveSettings();
    close();
}

void Tmain::About1Click() {
    forms_.about->About1Click(this);
}

void Tmain::AttachLaunchDialogs() {
    const ui::BrowseFile browse = [this](const QString& folder, const QString& file,
                                         const QStringList& filters) {
        return env_.prompts->OpenFile(folder, file, filters);
    };
    // Both game dialogs edit a path, its parameters and the Steam choice, held in settings_.
    const auto gameHooks = [this, &browse](QString& path, QString& parameters, bool& steam,
                                           QString& steamPath) {
        return ui::GameLaunchHooks{
            .path = [&path] { return path; },
            .setPath = [&path](const QString& chosen) { path = chosen; },
            .parameters = [&parameters] { return parameters; },
            .setParameters = [&parameters](const QString& text) { parameters = text; },
            .saveSettings = [this] { SaveSettings(); },
            .browse = browse,
            .steam = [&steam] { return steam; },
            .setSteam = [&steam](bool on) { steam = on; },
            .steamPath = [&steamPath] { return steamPath; },
            .setSteamPath = [&steamPath](const QString& chosen) { steamPath = chosen; },
            .steamTip =
                [](const QString& chosen) {
                    // An empty path means the steam found on PATH, so the tip names no file then.
                    return chosen.isEmpty() ? Texts().sSteamOnPath : Texts().sSteamPath.arg(chosen);
                }};
    };
    forms_.halfLife->SetHooks(
        gameHooks(settings_.Path, settings_.Param, settings_.Steam, settings_.SteamPath));
    forms_.halfLife2->SetHooks(
        gameHooks(settings_.Path2, settings_.Param2, settings_.Steam2, settings_.SteamPath2));
    forms_.anticheatPath->SetHooks({.cdp = [this] { return settings_.cdp; },
                                    .setCdp = [this](const QString& path) { settings_.cdp = path; },
                                    .browse = browse});
}

void Tmain::HalfLifedir1Click() {
    ui::PlaceAbove(*forms_.halfLife, this);
    forms_.halfLife->Open(this);
}

void Tmain::HalfLife21Click() {
    ui::PlaceAbove(*forms_.halfLife2, this);
    forms_.halfLife2->Open(this);
}

void Tmain::CDeath1Click() {
    ui::PlaceAbove(*forms_.anticheatPath, this);
    forms_.anticheatPath->Open(this);
}

// Gives the launch code the few things it may do to this window, then makes the host before the
// GameLaunch that refers to it.
void Tmain::AttachLaunch() {
    GameLaunchHost::Window window{
        .closeDetails =
            [this] {
                if (forms_.details->isVisible()) {
                    forms_.details->close();
                }
            },
        .minimise = [this] { Minimise(); },
        .restore =
            [this] {
                // A window in the tray comes back through TrayPresence, so that CameBack runs and
                // the cycle resumes; a merely minimised one is just shown.
                if (tray_->InTray()) {
                    tray_->Restore();
                } else {
                    showNormal();
                }
            },
        .closeMain = [this] { close(); },
        .joining = [this] { RecordJoin(joining_); },
        .anticheatOff =
            [this] {
                // The setting changes first, the items are greyed from it, and it is saved at once
                // without waiting for the close.
                settings_.CDRun = false;
                ShowSettings();
                SaveSettings();
            },
    };
    launchHost_ =
        std::make_unique<GameLaunchHost>(*env_.prompts, std::move(window), *this, app_.Passwords());
    SetLaunchProcesses(systemProcesses_);
}

// Replaces the whole launch object, keeping the same host. The processes are passed by reference
// and have to outlive it.
void Tmain::SetLaunchProcesses(launch::LaunchProcesses& processes) {
    launch_ = std::make_unique<launch::GameLaunch>(*launchHost_, processes);
}

void Tmain::SGDblClick() {
    JoinRow(CurrentRow());
}

// The common path of joins from the grids, menus, history, player search and alerts.
void Tmain::JoinRow(const GridRow& row) {
    // Set before Run, since the joining hook reads it while the launch is under way.
    joining_ = row;
    // An empty result means there is no address to keep, and selectedAddress_ stays that of the
    // earlier join.
    if (auto address = launch_->Run(LaunchRowOf(row), LaunchSettingsOf(CurrentSettings()),
                                    LaunchTextsOf(Texts()))) {
        selectedAddress_ = std::move(*address);
    }
}

void Tmain::RecordJoin(const GridRow& row) {
    app_.RecordJoin({.address = Cell(row, GridColumn::Address),
                     .name = Cell(row, GridColumn::Name),
                     .game = Cell(row, GridColumn::Game),
                     .map = Cell(row, GridColumn::Map),
                     .time = QDateTime::currentSecsSinceEpoch()});
    HistoryChanged();
}

void Tmain::HistoryChanged() {
    recent1_->Update();
    recent2_->Update();
}

// Returns a copy of the row with that address, or nothing. A row with an empty players cell counts
// as a server without an answer and is passed over, so a listed but silent server is asked again
// by JoinAddress.
std::optional<GridRow> Tmain::ShownRowOf(const std::string& address) const {
    // The Scanner comes first: a server with an answer in both grids is joined with the Scanner's
    // row.
    for (const ui::ServerGridModel* model : {scannerModel_, monitorModel_}) {
        for (int r = 0; r < model->rowCount(); ++r) {
            GridRow row = model->RowAt(r);
            if (Cell(row, GridColumn::Address) == address &&
                !Cell(row, GridColumn::Players).empty()) {
                return row;
            }
        }
    }
    return std::nullopt;
}

void Tmain::JoinAddress(const std::string& address) {
    // A server a grid shows is as fresh as the last refresh; another is asked first.
    if (const auto shown = ShownRowOf(address)) {
        JoinRow(*shown);
        return;
    }
    // The callback runs later, so it keeps its own copy of the address.
    session_->AskServers(
        {address}, std::chrono::milliseconds(TrayWatch::kAnswerWaitMs),
        [this, address](const std::vector<GridRow>& grid) {
            // Looked up again, because a refresh may have brought the server into a grid while the
            // answer was awaited.
            std::optional<GridRow> row = ShownRowOf(address);
            // The single server asked for sits at index 1, so a grid of one row has no answer in
            // it. An empty players cell there also counts as silence.
            if (!row && grid.size() > 1 && !Cell(grid[1], GridColumn::Players).empty()) {
                row = grid[1];
            }
            if (row) {
                JoinRow(*row);
            } else {
                statusBar()->showMessage(
                    ui::ShownText::Fill(Texts().sNoAnswerFrom, {ui::ShownText::FromCell(address)})
                        .Plain(),
                    5000);
            }
        });
}

void Tmain::AddToWatchList(const std::string& address) {
    if (address.empty()) {
        return;
    }
    // The sizes before and after tell an addition from a server already listed: 4 then 5 means
    // added, 4 then 4 means it was there.
    const std::size_t before = Lists().monitor.Snapshot().size();
    // The namespace is written out because this method has the same name and would hide the free
    // function.
    const WatchListOutcome outcome =
        vistral::AddToWatchList(Lists().monitor, address, BoundedResolver());
    // An address that cannot be used ends here with a message, before any change is reported.
    if (outcome.notice == WatchListNotice::InputError) {
        env_.prompts->Message(Texts().sInputError);
        return;
    }
    const bool added = Lists().monitor.Snapshot().size() > before;
    WatchListChanged(true);
    statusBar()->showMessage(
        ui::ShownText::Fill(added ? Texts().sAddedToWatchList : Texts().sAlreadyInWatchList,
                            {ui::ShownText::FromCell(address)})
            .Plain(),
        5000);
}

void Tmain::AddWatch1Click() {
    AddToWatchList(Cell(CurrentRow(), GridColumn::Address));
}

void Tmain::FindPlayerClick() {
    playerFinder_->Open();
}

void Tmain::CopyAddressClick() {
    CopyRow(CurrentRow(), RowCopy::Address);
}

void Tmain::CopyConnectClick() {
    CopyRow(CurrentRow(), RowCopy::ConnectCommand);
}

void Tmain::SlotFreeClick() {
    slotAlerts_->WatchClicked(CurrentRow());
}

void Tmain::SlotJoinClick() {
    slotAlerts_->JoinClicked(CurrentRow());
}

void Tmain::AnswerWatchClick() {
    slotAlerts_->AnswerClicked(CurrentRow());
}

void Tmain::FriendsClick() {
    const InterfaceTexts& t = Texts();
    friendsDialog_->Show(friendNews_->Friends(), {t.sFriendWhole, t.sFriendPart},
                         [this](const std::vector<Friend>& friends) { FriendsChanged(friends); });
}

void Tmain::FriendNewsClick() {
    friendNews_->Changed();
}

// Works on a copy of the list. When the free function returns false, nothing is stored and the
// status bar stays silent.
void Tmain::AddFriend(const std::string& player) {
    std::vector<Friend> friends = friendNews_->Friends();
    if (vistral::AddFriend(friends, {player, true})) {
        FriendsChanged(friends);
        statusBar()->showMessage(
            ui::ShownText::Fill(Texts().sFriendAdded, {ui::ShownText::FromPlayerName(player)})
                .Plain(),
            5000);
    }
}

// The new list is in force before it is written, so a failed write costs the file and not the
// friends of this run; the user is told why.
void Tmain::FriendsChanged(const std::vector<Friend>& friends) {
    friendNews_->SetFriends(friends);
    if (!env_.friendsPath.isEmpty()) {
        if (const QString error = WriteFriends(env_.friendsPath, friends); !error.isEmpty()) {
            env_.prompts->Error(Texts().sFriendsNotSaved.arg(env_.friendsPath, error));
        }
    }
}

// The row marks are asked for while painting, so a changed watch needs a repaint. It goes to the
// viewport, because that is where a table view draws its cells.
void Tmain::WatchesChanged() {
    SG_->viewport()->update();
    sg2_->viewport()->update();
    ShowTrayTip();
    trayWatch_->WatchChanged();
}

void Tmain::ShowTrayTip() {
    tray_->ShowTip();
}

void Tmain::Exit2Click() {
    close();
}

void Tmain::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    event->accept();
    // Closing the main window ends the program, also from the tray, where the
    // window is hidden and so is not the last visible one to close.
    QCoreApplication::quit();
}

// The settings are saved while the window still stands as the user left it. The workers stop
// before app_.Close, so no late reply can change the watch list while it is written.
void Tmain::FormCloseQuery() {
    SaveSettings();
    StopWorkers();
    app_.Close();  // the watch list written
}

// The one place the workers stop: at the close, or when the window goes
// without one (a test). First what the cycle would start next, then the
// session's threads (listener, scan passes, grid refreshes), so that no reply
// reaches the lists or the window any more; then what this window asks on its
// own: the tray's watch, the player search and the friends' lookout. Each stop
// is final and may be asked again.
void Tmain::StopWorkers() {
    Timer1_.stop();
    session_->Stop();
    trayWatch_->Stop();
    playerFinder_->Stop();
    friendNews_->Stop();
    consoles_->StopAll();
}

QTableView* Tmain::CurrentGrid() const {
    return PC_->currentIndex() == 0 ? SG_ : sg2_;
}

// Copies the rows of the tab in front, so the caller's list stays the same through later refreshes
// and tab changes.
std::vector<GridRow> Tmain::ShownRows() const {
    const ui::ServerGridModel* model = CurrentGrid() == SG_ ? scannerModel_ : monitorModel_;
    std::vector<GridRow> rows;
    rows.reserve(static_cast<std::size_t>(model->rowCount()));
    for (int r = 0; r < model->rowCount(); ++r) {
        rows.push_back(model->RowAt(r));
    }
    return rows;
}

// The selected row of the tab in front, whichever grid a signal came from.
GridRow Tmain::CurrentRow() const {
    const QTableView* grid = CurrentGrid();
    return (grid == SG_ ? scannerModel_ : monitorModel_)->RowAt(ui::SelectedRow(*grid));
}

void Tmain::ConsoleClick() {
    const GridRow row = CurrentRow();
    // Without a server's address there is nothing to connect to, so no console opens.
    if (!Cell(row, GridColumn::Address).empty()) {
        consoles_->Open(row);
    }
}

void Tmain::ServerinfoItemClick() {
    Serverinfo1Click(DetailsRequest::Source::MenuItem);
}

void Tmain::Serverinfo1Click(DetailsRequest::Source source) {
    detailsRequest_->Request(CurrentRow(), source);
}

// --- minimise and the tray ---------------------------------------------------

void Tmain::changeEvent(QEvent* event) {
    // The base class handles the event first; the tray then looks at a state that is already in
    // effect.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        tray_->WindowStateChanged();
    }
}

void Tmain::Minimise() {
    showMinimized();
}

void Tmain::WentToTray() {
    // The player search goes with the window, and comes back with it.
    searchInTray_ = forms_.playerSearch->isVisible();
    // Hidden after its visibility was noted above; the other order would record it as closed.
    forms_.playerSearch->hide();
    recent2_->Update();
    session_->Cycle().TrayHidden();
    ShowCycleState();
    // Last, because the watch asks whether the cycle rests, and that answer depends on the timer
    // ShowCycleState has just set.
    trayWatch_->SetInTray(true);
}

void Tmain::CameBack() {
    // Reads the flag and clears it in one step, so a second return without a trip to the tray does
    // not open the search again.
    if (std::exchange(searchInTray_, false)) {
        forms_.playerSearch->show();
    }
    // The tray's watch is switched off before the cycle starts its own pass below, so the two do
    // not overlap.
    trayWatch_->SetInTray(false);
    recent2_->Update();
    slotAlerts_->WindowSeen();
    // The cycle from its first stage, with a pass at once.
    session_->Cycle().TrayRestored();
    ShowCycleState();
}

void Tmain::ApplicationEvents1Minimize() {
    tray_->Minimised();
}

void Tmain::TrayIcon1DblClick() {
    tray_->Restore();
}

void Tmain::ShowAsked() {
    tray_->ShowAsked();
}

void Tmain::TrayIcon1Click() {
    tray_->ShowHintMessage();
}

bool Tmain::InTray() const {
    return tray_->InTray();
}

QSystemTrayIcon* Tmain::TrayIcon1() const {
    return &tray_->Icon();
}

const QString& Tmain::TrayHint() const {
    return tray_->Hint().Plain();
}

// --- the cycle ---------------------------------------------------------------

void Tmain::ShowCycleState() {
    const CycleState& s = session_->State();
    // Setting the interval of a running QTimer starts its countdown anew, so it is set only when
    // it differs. This method runs after many clicks that leave the interval alone.
    if (Timer1_.interval() != s.intervalMs) {
        Timer1_.setInterval(s.intervalMs);
    }
    // Start also restarts a running timer, so the present state is tested first. Otherwise
    // repeated calls could keep putting the next tick off.
    if (s.timerEnabled && !Timer1_.isActive()) {
        Timer1_.start();
    } else if (!s.timerEnabled && Timer1_.isActive()) {
        Timer1_.stop();
    }
    items_.N19->setEnabled(s.refreshEnabled);
    for (QAction* item : {items_.adds, items_.dels, items_.edits}) {
        item->setEnabled(s.FileItemsEnabled());
    }
    panel0_->setText(QString::fromUtf8(s.passStatus.data(), static_cast<int>(s.passStatus.size())));
}

// The listeners get the rows first, while they are still there: the move into the grid at the end
// leaves the vector without them.
void Tmain::ApplyGrid(Page page, std::vector<GridRow> grid, ui::PreparedRows prepared) {
    slotAlerts_->Refreshed(grid);
    app_.GridRefreshed(grid);
    // After GridRefreshed, since the chart draws from the application's history and should include
    // the rows just received.
    detailsChart_->Redraw();
    const bool scanner = page == Page::Scanner;
    ui::ApplyGridContent(*(scanner ? SG_ : sg2_), *(scanner ? scannerModel_ : monitorModel_),
                         std::move(grid), std::move(prepared));
    ShowHiddenRows();
}

// Gathers the filter from the field and four settings and applies it to both grids, so a change of
// tab needs no new filtering, just a new count.
void Tmain::GridFilterChanged() {
    const ui::GridFilter filter{.text = filterField_->text(),
                                .hideEmpty = settings_.HideEmpty,
                                .hideFull = settings_.HideFull,
                                .hidePassword = settings_.HidePassword,
                                .countBotsApart = settings_.CountBots};
    ui::ApplyGridFilter(*SG_, *scannerModel_, filter);
    ui::ApplyGridFilter(*sg2_, *monitorModel_, filter);
    ShowHiddenRows();
}

void Tmain::CountBots1Click() {
    GridFilterChanged();
    // The details shown count the bots as the grid now does.
    detailsRequest_->Reshow();
}

void Tmain::Filter1Click() {
    filterField_->Open();
}

void Tmain::FilterAccepted() {
    QTableView* grid = CurrentGrid();
    // The one row the filter lets through needs no choosing.
    if (ui::HighlightedRow(*grid) < 0 && grid->model()->rowCount() == 1) {
        grid->selectRow(0);
    }
    if (ui::HighlightedRow(*grid) >= 0) {
        (grid == SG_ ? items_.Connect1 : items_.N10)->trigger();
    }
}

void Tmain::IntoGrid() {
    QTableView* grid = CurrentGrid();
    grid->setFocus(Qt::TabFocusReason);
    // A row already highlighted keeps its place; otherwise the first row is taken, so the arrow
    // keys have somewhere to start.
    if (ui::HighlightedRow(*grid) < 0 && grid->model()->rowCount() > 0) {
        grid->selectRow(0);
    }
}

void Tmain::Chart1Click() {
    detailsChart_->SetShown(settings_.Chart);
}

// Counts for the grid in front, so it also runs after a tab change. The language handlers call it
// too, which is why the filter field's hint is set here.
void Tmain::ShowHiddenRows() {
    const int hidden = ui::SortFilterOf(*CurrentGrid())->HiddenRows();
    if (hidden > 0) {
        // One row has its own text; other counts share the second. At zero the old text stays in
        // the label, which is hidden.
        hiddenRows_->setText((hidden == 1 ? Texts().sHiddenRow : Texts().sHiddenRows).arg(hidden));
    }
    hiddenRows_->setVisible(hidden > 0);
    filterField_->setPlaceholderText(Texts().sFilterHint);
}

void Tmain::Timer1Timer() {
    // A tick may change the interval or stop the timer, so the state is shown right after it.
    session_->Cycle().Tick();
    ShowCycleState();
}

void Tmain::N19Click() {
    session_->Cycle().RefreshClicked();
    ShowCycleState();
}

// The ticks have written their settings before these run: the cycle is told,
// and what follows the settings is shown from them.
void Tmain::N20Click() {
    session_->Cycle().SetAutoScan(settings_.AutoS);
    // The panel's text depends on both the setting and the language; a language switch sets it
    // from the scope's autoScan.
    panel1_->setText(settings_.AutoS ? Texts().sAutoScanStatus : Texts().sManualScanStatus);
    ShowSettings();
    ShowCycleState();
}

void Tmain::perClick() {
    session_->Cycle().SetSweepMode(settings_.Per);
    ShowSettings();
    ShowCycleState();
}

void Tmain::BrcClick() {
    // Brc is the opposite choice to the sweep: a click that ticks it gives true here and so passes
    // false, turning the sweep off.
    session_->Cycle().SetSweepMode(!settings_.Brc);
    ShowSettings();
    ShowCycleState();
}

void Tmain::PCChanging() {
    session_->Cycle().PageChanging();
    ShowCycleState();
}

void Tmain::PCChange(int page) {
    // Index 1 is the Monitor tab, and any other index counts as the Scanner.
    session_->Cycle().PageChanged(page == 1 ? Page::Monitor : Page::Scanner);
    ShowCycleState();
    ShowHiddenRows();
}

void Tmain::ForgetPasswordsClick() {
    const ForgetOutcome outcome = app_.Passwords().ForgetAll();
    const InterfaceTexts& t = Texts();
    // Whether the keyring answered picks the text; the number of passwords forgotten is filled in
    // either way.
    statusBar()->showMessage(
        (outcome.serviceReached ? t.sPasswordsForgotten : t.sPasswordsForgottenRunOnly)
            .arg(outcome.forgotten),
        5000);
}

}  // namespace vistral::app
