#include "app/MainF.h"

#include <cstdio>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <tuple>

#include "app/BroadcastStatus.h"
#include "app/DetailsWindowView.h"
#include "app/FriendNews.h"
#include "app/FriendsFile.h"
#include "app/GridKeys.h"
#include "app/GridTipTexts.h"
#include "app/LineBreaks.h"
#include "app/NewsSound.h"
#include "app/PlayerFinder.h"
#include "app/ProgramTitle.h"
#include "app/SlotAlerts.h"
#include "app/TrayClicks.h"
#include "app/TrayText.h"
#include "app/TrayWatch.h"
#include "app/WatchListEditing.h"
#include "assets/AppIcon.h"
#include "query/TextCodec.h"
#include "scan/ServerGrid.h"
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
    if (design != nullptr) {
        return QString::fromUtf8(design);
    }
    for (const Caption& caption : Captions()) {
        if (qstrcmp(caption.window, "main") == 0 && qstrcmp(caption.component, name) == 0) {
            return caption.russian;
        }
    }
    return {};
}

// A menu, an item or a separator of the main window. Its texts are those of
// the caption table under its name.
struct MenuEntry {
    enum Kind { Menu, Item, Separator } kind;
    const char* name;
    const char* parent;            // a menu's name; "" for the menu bar, none for a popup menu
    const char* design = nullptr;  // the design caption, where it is not the Russian text
    QAction* MenuItems::*item = nullptr;
    void (Tmain::*click)() = nullptr;
    bool MainSettings::*tick = nullptr;  // the setting the item's tick shows and sets
    bool checkable = false;              // ticked, though not a setting
    int shortcut = 0;
};

}  // namespace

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
    setMinimumWidth(design.width);
    setMaximumWidth(design.width);
    BuildMenus();
    BuildPages();
    BuildStatusBar();
    Timer1_.setObjectName(QStringLiteral("Timer1"));
    Timer1_.setInterval(ScanCycle::kFirstStage);
    connect(&Timer1_, &QTimer::timeout, this, &Tmain::Timer1Timer);
    setWindowIcon(assets::AppIcon());
    TrayIcon1_ = new QSystemTrayIcon(assets::AppIcon(), this);
    TrayIcon1_->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1_->setContextMenu(PopupMenu1_);
    auto* clicks = new TrayClicks([this] { TrayIcon1Click(); }, [this] { TrayIcon1DblClick(); },
                                  QApplication::doubleClickInterval(), this);
    connect(TrayIcon1_, &QSystemTrayIcon::activated, clicks, &TrayClicks::Activated);
    trayText_ = new TrayText(this);
    newsSound_ = new NewsSound(this);
    slotAlerts_ = new SlotAlerts(
        *TrayIcon1_, *this,
        {.join = [this](const GridRow& row) { JoinRow(row); },
         .inTray = [this] { return inTray_; },
         .trayBody = [this](const ui::ShownText& text) { return trayText_->Body(text); },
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
                 return !Timer1_.isActive() && session_->State().passStatus != kScanningStatus;
             },
         .refreshed = [this](const std::vector<GridRow>& rows) { slotAlerts_->Refreshed(rows); }},
        this);
    for (auto [menu, watch, join] : {std::tuple{PopupMenu1_, items_.SlotFree1, items_.SlotJoin1},
                                     std::tuple{PopupMenu2_, items_.SlotFree2, items_.SlotJoin2}}) {
        connect(menu, &QMenu::aboutToShow, this, [this, watch = watch, join = join] {
            slotAlerts_->ShowItems(*watch, *join, CurrentRow());
        });
    }
    friendNews_ = new FriendNews(
        {.rows = [this] { return ShownRows(); },
         .on = [this] { return settings_.FriendNews; },
         .found =
             [this](const GridRow& row, const std::string& player) {
                 slotAlerts_->Tell({{row, ServerChange::FriendPlays, false, player}});
             }},
        {}, this);
    friendsDialog_ = new ui::FriendsDialog(this);
    if (!env_.friendsPath.isEmpty()) {
        QString error;
        friendNews_->SetFriends(ReadFriends(env_.friendsPath, &error));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "vistral: the friends list %s could not be read: %s\n",
                         qPrintable(env_.friendsPath), qPrintable(error));
        }
    }
    connect(PopupMenu2_, &QMenu::aboutToShow, this,
            [this] { slotAlerts_->ShowAnswerItem(*items_.AnswerWatch2, CurrentRow()); });
    for (QTableView* grid : {SG_, sg2_}) {
        ui::SetRowMarks(grid, [this](const GridRow& row) { return slotAlerts_->Mark(row); });
        // A row's news is seen when the user moves the selection onto it; a
        // refresh that keeps the selection where it was is not a look.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
            const GridRow row = CurrentRow();
            if (Cell(row, GridColumn::Address) != lastSelected_) {
                lastSelected_ = Cell(row, GridColumn::Address);
                slotAlerts_->Selected(row);
            }
        });
    }
    AttachLaunch();
    FormCreate();
}

Tmain::~Tmain() {
    Timer1_.stop();
    session_->Stop();
}

void Tmain::BuildMenus() {
    using E = MenuEntry;
    using I = MenuItems;
    using S = MainSettings;
    using T = Tmain;
    static const MenuEntry kMenus[]{
        {E::Menu, "Flie1", "", "&Файл"},
        {E::Item, "adds", "Flie1", "Добавить серв", &I::adds, &T::Addserver1Click},
        {E::Item, "dels", "Flie1", "Удалить серв", &I::dels, &T::Deleteserver1Click},
        {E::Item, "edits", "Flie1", nullptr, &I::edits, &T::Edit1Click},
        {E::Item, "FindPlayer1", "Flie1", nullptr, &I::FindPlayer1, &T::FindPlayerClick, nullptr,
         false, (Qt::CTRL | Qt::Key_F).toCombined()},
        {E::Separator, "N14", "Flie1"},
        {E::Item, "Exit1", "Flie1", "&Выход", &I::Exit1, &T::Exit1Click},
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
        {E::Item, "N19", "", nullptr, &I::N19, &T::N19Click, nullptr, false, Qt::Key_F5},
        {E::Menu, "n8", "", "?"},
        {E::Item, "Help1", "n8", "О программе...", &I::Help1, &T::About1Click},
        {E::Menu, "PopupMenu1", nullptr},
        {E::Item, "Serverinfo1", "PopupMenu1", "Server &info", &I::Serverinfo1,
         &T::ServerinfoItemClick},
        {E::Separator, "N1", "PopupMenu1"},
        {E::Item, "Connect1", "PopupMenu1", "&Connect ", &I::Connect1, &T::SGDblClick},
        // Above the separator: Exit stays the tray menu's last item.
        {E::Item, "FindPlayer2", "PopupMenu1", nullptr, &I::FindPlayer2, &T::FindPlayerClick},
        // Above Exit, which stays the tray menu's last item.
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
        {E::Separator, "N3", "PopupMenu1"},
        {E::Item, "Exit2", "PopupMenu1", "&Exit", &I::Exit2, &T::Exit2Click},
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
        {E::Item, "FindPlayer3", "PopupMenu2", nullptr, &I::FindPlayer3, &T::FindPlayerClick},
        {E::Separator, "N22", "PopupMenu2"},
        {E::Item, "CopyAddress2", "PopupMenu2", "Copy address", &I::CopyAddress2,
         &T::CopyAddressClick},
        {E::Item, "CopyConnect2", "PopupMenu2", "Copy connect command", &I::CopyConnect2,
         &T::CopyConnectClick},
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
        {E::Item, "Filter1", "View1", nullptr, &I::Filter1, &T::Filter1Click},
        {E::Item, "Chart1", "View1", nullptr, &I::Chart1, &T::Chart1Click, &S::Chart},
        {E::Separator, "SlotSep2", "PopupMenu2"},
        {E::Item, "SlotFree2", "PopupMenu2", nullptr, &I::SlotFree2, &T::SlotFreeClick, nullptr,
         true},
        {E::Item, "SlotJoin2", "PopupMenu2", nullptr, &I::SlotJoin2, &T::SlotJoinClick, nullptr,
         true},
        {E::Item, "AnswerWatch2", "PopupMenu2", nullptr, &I::AnswerWatch2, &T::AnswerWatchClick,
         nullptr, true},
        {E::Item, "Sound1", "Setting1", nullptr, &I::Sound1, nullptr, &S::NewsSound},
        {E::Item, "FriendNews1", "Setting1", nullptr, &I::FriendNews1, &T::FriendNewsClick,
         &S::FriendNews},
        {E::Item, "Friends1", "Flie1", nullptr, &I::Friends1, &T::FriendsClick},
    };

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    std::map<std::string, QMenu*> menus;
    for (const MenuEntry& e : kMenus) {
        QMenu* parent = e.parent && *e.parent ? menus.at(e.parent) : nullptr;
        const QString caption = DesignCaption(e.name, e.design);
        if (e.kind == MenuEntry::Menu) {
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
            parent->addSeparator()->setObjectName(QLatin1String(e.name));
            continue;
        }
        QAction* action = parent ? parent->addAction(caption) : bar->addAction(caption);
        action->setObjectName(QLatin1String(e.name));
        items_.*e.item = action;
        if (e.shortcut != 0) {
            action->setShortcut(e.shortcut);
            action->setShortcutContext(Qt::ApplicationShortcut);
            addAction(action);  // works while the menu bar has no focus
        }
        if (e.tick) {
            // The tick shows the setting, and a click on it is the setting's change.
            action->setCheckable(true);
            action->setChecked(settings_.*e.tick);
            connect(action, &QAction::toggled, this,
                    [this, tick = e.tick](bool on) { settings_.*tick = on; });
            ticks_.emplace_back(action, e.tick);
        }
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
        auto* group = new QActionGroup(this);
        group->addAction(first);
        group->addAction(second);
    }
    PopupMenu1_ = menus.at("PopupMenu1");
    PopupMenu2_ = menus.at("PopupMenu2");
    for (QAction* item : {items_.adds, items_.dels, items_.edits}) {
        item->setEnabled(false);
    }
    items_.Brc->setToolTip(QStringLiteral("Аналог команды Slist"));
    items_.Exit2->setVisible(false);  // shown only while the program sits in the tray
}

void Tmain::BuildPages() {
    PC_ = new QTabWidget(this);
    PC_->setObjectName(QStringLiteral("PC"));
    PC_->setDocumentMode(true);
    scannerModel_ = new ui::ServerGridModel(this);
    monitorModel_ = new ui::ServerGridModel(this);
    SG_ = ui::MakeServerGrid(this, "SG", scannerModel_, true);
    sg2_ = ui::MakeServerGrid(this, "sg2", monitorModel_, false);
    ui::InstallGridSortFilter(SG_);
    ui::InstallGridSortFilter(sg2_);
    InstallGridTipTexts(SG_);
    InstallGridTipTexts(sg2_);
    for (const auto& [name, grid] : {std::pair{"TS1", SG_}, std::pair{"TS2", sg2_}}) {
        auto* tab = new QWidget;
        tab->setObjectName(QLatin1String(name));
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        PC_->addTab(tab, DesignCaption(name));
    }
    // A press on either grid brings the details window to the front when it is shown.
    const auto raiseDetails = [this] { ui::RaiseIfVisible(forms_.details); };
    ui::InstallServerGridPress(SG_, raiseDetails);
    ui::InstallServerGridPress(sg2_, raiseDetails);
    ui::InstallColumnWidthSync(SG_, sg2_, [this](int) { ApplyWidthRule(); });
    for (const auto& [grid, menu] : {std::pair{SG_, &PopupMenu1_}, std::pair{sg2_, &PopupMenu2_}}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [grid, menu](const QPoint& at) {
            (*menu)->popup(grid->viewport()->mapToGlobal(at));
        });
    }
    InstallGridKeys(*SG_, {.join = items_.Connect1,
                           .copyAddress = items_.CopyAddress1,
                           .copyConnect = items_.CopyConnect1});
    InstallGridKeys(*sg2_, {.join = items_.N10,
                            .copyAddress = items_.CopyAddress2,
                            .copyConnect = items_.CopyConnect2,
                            .remove = items_.Deleteserver1});
    for (QTableView* grid : {SG_, sg2_}) {
        connect(grid, &QAbstractItemView::clicked, this,
                [this] { Serverinfo1Click(DetailsRequest::Source::GridClick); });
        connect(grid, &QAbstractItemView::doubleClicked, this, &Tmain::SGDblClick);
    }
    connect(PC_, &QTabWidget::currentChanged, this, [this](int index) {
        PCChanging();
        PCChange(index);
    });
    // The filter field sits above the tabs, out of sight (and taking no room) until opened.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filterField_ = new ui::GridFilterField(
        this, [this](const QString&) { GridFilterChanged(); },
        [this] { CurrentGrid()->setFocus(); });
    column->addWidget(filterField_);
    column->addWidget(PC_);
    setCentralWidget(central);
}

void Tmain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    panel0_ =
        new QLabel(QString::fromUtf8(kIdleStatus.data(), static_cast<int>(kIdleStatus.size())));
    panel0_->setObjectName(QStringLiteral("Panel0"));
    panel0_->setFixedWidth(80);
    panel1_ = new QLabel;
    panel1_->setObjectName(QStringLiteral("Panel1"));
    bar->addWidget(panel0_);
    bar->addWidget(panel1_, 1);
    hiddenRows_ = new QLabel;
    hiddenRows_->setObjectName(QStringLiteral("HiddenRows"));
    hiddenRows_->hide();  // only while the filter hides rows
    bar->addPermanentWidget(hiddenRows_);
}

void Tmain::FormCreate() {
    app_.SetWindowHooks({
        .headers = [] { return ui::GridHeadersIn(Texts()); },
        .gridReady = [this](Page page,
                            std::vector<GridRow> grid) { ApplyGrid(page, std::move(grid)); },
        .cycleChanged = [this] { ShowCycleState(); },
        .detailsReceived = nullptr,  // the application hands them to the details request
        .broadcastFailure =
            [this](const std::string& why) { ShowBroadcastFailure(*statusBar(), why); },
    });
    if (env_.store) {
        ApplySettings(app_.StoredSettings(), loaded_.complete);
    }
    app_.Start(CurrentSettings());
    ShowCycleState();
    if (const std::string& error = session_->Engine().SocketError(); !error.empty()) {
        // Nothing can be scanned; say so where the user looks.
        auto* socketError = new QLabel(QString::fromStdString(error));
        socketError->setObjectName(QStringLiteral("SocketError"));
        statusBar()->addPermanentWidget(socketError);
    }
}

void Tmain::AttachForms(const Forms& forms) {
    forms_ = forms;
    AttachLaunchDialogs();
    if (forms_.about) {
        forms_.about->SetUrlOpener([this](const QUrl& url) { env_.prompts->OpenUrl(url); });
    }
    if (forms_.details) {
        app_.LoadDetailsSettings();
        forms_.details->FormCreate(details_.PHeight, details_.columns,
                                   screen()->availableGeometry());
        app_.SetDetailsRequest(
            std::make_unique<DetailsWindowView>(*forms_.details, *this,
                                                [this] { return settings_.Rus; }),
            DetailsRequest::Hooks{
                .send = [this](const Endpoint& server) { session_->RequestDetails(server); },
                .after =
                    [this](std::chrono::milliseconds pause, std::function<void()> rest) {
                        QTimer::singleShot(pause, this, std::move(rest));
                    },
                .setTrayHint =
                    [this](const ui::ShownText& hint) {
                        trayHint_ = hint;
                        ShowTrayTip();
                    },
                .countBotsApart = [this] { return settings_.CountBots; },
            });
        app_.SetDetailsChart(*forms_.details);
        Chart1Click();
    }
    if (forms_.playerSearch) {
        playerFinder_ = std::make_unique<PlayerFinder>(
            *forms_.playerSearch,
            PlayerFinder::Hooks{
                .rows = [this] { return ShownRows(); },
                .join = [this](const GridRow& row) { JoinRow(row); },
                .addFriend = [this](const std::string& player) { AddFriend(player); }});
    }
    if (forms_.range) {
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
}

MainSettings Tmain::FitToScreen(MainSettings s, bool widthRule) const {
    // Far beyond any screen, yet small enough for the sums below.
    constexpr int kFarAway = 1 << 24;
    // `Height` is the outer height; the width is the inside's, and the frame
    // beside it is allowed for.
    const QMargins frame = ui::kFrameAllowance;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = outerHeight_.FrameOrAllowance();
    s.Left = std::clamp(s.Left, -kFarAway, kFarAway);
    s.Top = std::clamp(s.Top, -kFarAway, kFarAway);
    s.Height = std::clamp(s.Height, 0, kFarAway);
    const QRect area =
        ui::ScreenFor(QRect(s.Left, s.Top, width() + frameWidth, s.Height))->availableGeometry();

    // No narrower than a user can drag a column, and the window the columns
    // make no wider than the screen.
    const int least = SG_->horizontalHeader()->minimumSectionSize() - kGridLine;
    const std::vector<int> columns = ui::FitWidths(
        {s.columns.begin(), s.columns.end()}, least,
        area.width() - frameWidth - ui::MainWindowWidth(std::array<int, ui::kVisibleColumns>{}));
    std::copy(columns.begin(), columns.end(), s.columns.begin());
    const int leastHeight = std::max(minimumHeight(), minimumSizeHint().height()) + frameHeight;
    s.Height = std::clamp(s.Height, leastHeight, std::max(leastHeight, area.height()));

    const int w = widthRule ? ui::MainWindowWidth(s.columns) : width();
    const QPoint place = ui::FitPosition(QRect(s.Left, s.Top, w + frameWidth, s.Height), area);
    s.Left = place.x();
    s.Top = place.y();
    return s;
}

void Tmain::ApplySettings(const MainSettings& loaded, bool widthRule) {
    // What is stored may come from another screen, or be damaged: it is held
    // to today's screen before anything is applied, and so saved back sane.
    const MainSettings s = FitToScreen(loaded, widthRule);
    settings_ = s;
    for (int i = 0; i < ui::kVisibleColumns; ++i) {
        SG_->setColumnWidth(i, s.columns[static_cast<std::size_t>(i)] + kGridLine);
        sg2_->setColumnWidth(i, SG_->columnWidth(i));
    }
    ShowSettings();
    move(s.Left, s.Top);
    outerHeight_.Set(s.Height);
    setWindowFlag(Qt::WindowStaysOnTopHint, s.Sot);
    if (widthRule) {
        ApplyWidthRule();
    }
    GridFilterChanged();
}

void Tmain::ShowSettings() {
    // Every tick, and every item whose state follows a setting, from the settings alone.
    const bool sweep = settings_.Per;  // read first: a tick of the pair unticks the other
    for (const auto& [item, tick] : ticks_) {
        item->setChecked(settings_.*tick);
    }
    const MenuItems& m = items_;
    m.nglish1->setChecked(!settings_.Rus);
    if (sweep) {
        m.per->setChecked(true);  // of a file with both ticks, the sweep, as the scan does
    }
    m.CD1->setEnabled(settings_.CDRun);
    m.CDeath1->setEnabled(settings_.CDRun);
    m.N19->setVisible(!settings_.AutoS);
    m.Server1->setEnabled(settings_.Per);
}

void Tmain::ApplyWidthRule() {
    std::array<int, ui::kVisibleColumns> columns{};
    for (int i = 0; i < ui::kVisibleColumns; ++i) {
        columns[static_cast<std::size_t>(i)] = ColumnWidth(i);
    }
    const int w = ui::MainWindowWidth(columns);
    setMinimumWidth(w);
    setMaximumWidth(w);
    resize(w, height());
}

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
    if (forms_.details) {
        details_.PHeight = forms_.details->PHeight();
        details_.columns = forms_.details->ColumnWidths();
    }
    app_.SaveSettings(CurrentSettings());
}

LanguageScope Tmain::Scope() const {
    LanguageScope scope;
    scope.windows.push_back(const_cast<Tmain*>(this));
    for (QWidget* form : std::initializer_list<QWidget*>{
             forms_.range, forms_.halfLife, forms_.halfLife2, forms_.anticheatPath, forms_.details,
             forms_.playerSearch, static_cast<QWidget*>(friendsDialog_)}) {
        if (form) {
            scope.windows.push_back(form);
        }
    }
    scope.russianItem = items_.N5;
    scope.englishItem = items_.nglish1;
    scope.scanStatus = panel1_;
    scope.autoScan = settings_.AutoS;
    if (forms_.halfLife) {
        scope.settingLabels.emplace_back(forms_.halfLife->Label2(), settings_.Path);
    }
    if (forms_.halfLife2) {
        scope.settingLabels.emplace_back(forms_.halfLife2->Label2(), settings_.Path2);
    }
    return scope;
}

void Tmain::ApplyLanguage() {
    settings_.Rus ? N5Click() : nglish1Click();
}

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
    if (DetailsChart* chart = app_.Chart()) {
        chart->Redraw();
    }
}

void Tmain::N7Click() {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, settings_.Sot);
    if (wasVisible) {
        show();  // changing the flags hides the window
    }
}

void Tmain::N18Click() {
    ShowSettings();
}

void Tmain::Server1Click() {
    if (rangeEditing_ == nullptr) {
        return;
    }
    session_->Cycle().RangeDialogOpened();
    ShowCycleState();
    if (forms_.range) {
        ui::PlaceAbove(*forms_.range, this);
    }
    rangeEditing_->Exec(this);
}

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

void Tmain::Exit1Click() {
    SaveSettings();
    close();
}

void Tmain::About1Click() {
    if (forms_.about) {
        forms_.about->About1Click(this);
    }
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
                    return chosen.isEmpty() ? Texts().sSteamOnPath : Texts().sSteamPath.arg(chosen);
                }};
    };
    if (forms_.halfLife) {
        forms_.halfLife->SetHooks(
            gameHooks(settings_.Path, settings_.Param, settings_.Steam, settings_.SteamPath));
    }
    if (forms_.halfLife2) {
        forms_.halfLife2->SetHooks(
            gameHooks(settings_.Path2, settings_.Param2, settings_.Steam2, settings_.SteamPath2));
    }
    if (forms_.anticheatPath) {
        forms_.anticheatPath->SetHooks(
            {.cdp = [this] { return settings_.cdp; },
             .setCdp = [this](const QString& path) { settings_.cdp = path; },
             .browse = browse});
    }
}

void Tmain::HalfLifedir1Click() {
    if (forms_.halfLife) {
        ui::PlaceAbove(*forms_.halfLife, this);
        forms_.halfLife->Open(this);
    }
}

void Tmain::HalfLife21Click() {
    if (forms_.halfLife2) {
        ui::PlaceAbove(*forms_.halfLife2, this);
        forms_.halfLife2->Open(this);
    }
}

void Tmain::CDeath1Click() {
    if (forms_.anticheatPath) {
        ui::PlaceAbove(*forms_.anticheatPath, this);
        forms_.anticheatPath->Open(this);
    }
}

void Tmain::AttachLaunch() {
    app_.SetLaunchWindow(GameLaunchHost::Window{
                             .closeDetails =
                                 [this] {
                                     if (forms_.details && forms_.details->isVisible()) {
                                         forms_.details->close();
                                     }
                                 },
                             .minimise = [this] { Minimise(); },
                             .restore =
                                 [this] {
                                     if (inTray_) {
                                         TrayIcon1DblClick();
                                     } else {
                                         showNormal();
                                     }
                                 },
                             .closeMain = [this] { close(); },
                         },
                         *this);
}

void Tmain::SetLaunchProcesses(launch::LaunchProcesses& processes) {
    app_.SetLaunchProcesses(processes);
}

void Tmain::SGDblClick() {
    JoinRow(CurrentRow());
}

void Tmain::JoinRow(const GridRow& row) {
    if (auto address = app_.Launch().Run(LaunchRowOf(row), LaunchSettingsOf(CurrentSettings()),
                                         LaunchTextsOf(Texts()))) {
        selectedAddress_ = std::move(*address);
    }
}

void Tmain::FindPlayerClick() {
    if (playerFinder_) {
        playerFinder_->Open();
    }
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

void Tmain::FriendsChanged(const std::vector<Friend>& friends) {
    friendNews_->SetFriends(friends);
    if (!env_.friendsPath.isEmpty()) {
        if (const QString error = WriteFriends(env_.friendsPath, friends); !error.isEmpty()) {
            env_.prompts->Error(Texts().sFriendsNotSaved.arg(env_.friendsPath, error));
        }
    }
}

void Tmain::WatchesChanged() {
    SG_->viewport()->update();
    sg2_->viewport()->update();
    ShowTrayTip();
    trayWatch_->WatchChanged();
}

void Tmain::ShowTrayTip() {
    // The hint as the tray's behaviour sets it, and under it what is watched
    // and the news not seen yet.
    const ui::ShownText lines = slotAlerts_->TrayLines();
    const ui::ShownText tip =
        lines.IsEmpty()       ? trayHint_
        : trayHint_.IsEmpty() ? lines
                              : ui::ShownText::Fill(QStringLiteral("%1\n%2"), {trayHint_, lines});
    TrayIcon1_->setToolTip(tip.Rich());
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

void Tmain::FormCloseQuery() {
    SaveSettings();
    Timer1_.stop();
    app_.Close();
}

QTableView* Tmain::CurrentGrid() const {
    return PC_->currentIndex() == 0 ? SG_ : sg2_;
}

std::vector<GridRow> Tmain::ShownRows() const {
    const ui::ServerGridModel* model = CurrentGrid() == SG_ ? scannerModel_ : monitorModel_;
    std::vector<GridRow> rows;
    rows.reserve(static_cast<std::size_t>(model->rowCount()));
    for (int r = 0; r < model->rowCount(); ++r) {
        rows.push_back(model->RowAt(r));
    }
    return rows;
}

GridRow Tmain::CurrentRow() const {
    const QTableView* grid = CurrentGrid();
    return (grid == SG_ ? scannerModel_ : monitorModel_)->RowAt(ui::SelectedRow(*grid));
}

void Tmain::ServerinfoItemClick() {
    Serverinfo1Click(DetailsRequest::Source::MenuItem);
}

void Tmain::Serverinfo1Click(DetailsRequest::Source source) {
    if (DetailsRequest* details = app_.Details()) {
        details->Request(CurrentRow(), source);
    }
}

// --- minimise and the tray ---------------------------------------------------

void Tmain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    if (isMinimized() && !inTray_) {
        ApplicationEvents1Minimize();
    } else if (!isMinimized() && isVisible() && inTray_) {
        // Restored from the taskbar, where the desktop has no tray.
        TrayIcon1DblClick();
    }
}

void Tmain::Minimise() {
    showMinimized();
}

void Tmain::ApplicationEvents1Minimize() {
    inTray_ = true;
    trayHint_ = ui::ShownText::FromText(QString::fromUtf8(kTrayHint));
    ShowTrayTip();
    // Without a tray the window stays an ordinary minimised window: it can never be lost.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon1_->show();
        hide();  // and with it the taskbar button
        items_.Exit2->setVisible(true);
    }
    session_->Cycle().TrayHidden();
    ShowCycleState();
    trayWatch_->SetInTray(true);
}

void Tmain::TrayIcon1DblClick() {
    if (!inTray_) {
        return;
    }
    inTray_ = false;
    showNormal();
    TrayIcon1_->hide();
    items_.Exit2->setVisible(false);
    raise();
    activateWindow();
    trayWatch_->SetInTray(false);
    slotAlerts_->WindowSeen();
    // The cycle from its first stage, with a pass at once.
    session_->Cycle().TrayRestored();
    ShowCycleState();
}

void Tmain::ShowAsked() {
    if (inTray_) {
        TrayIcon1DblClick();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void Tmain::TrayIcon1Click() {
    TrayIcon1_->showMessage(QStringLiteral("Info:"), OneLineBreak(trayText_->Body(trayHint_)),
                            QSystemTrayIcon::Information, 10'000);
}

// --- the cycle ---------------------------------------------------------------

void Tmain::ShowCycleState() {
    const CycleState& s = session_->State();
    if (Timer1_.interval() != s.intervalMs) {
        Timer1_.setInterval(s.intervalMs);
    }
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

void Tmain::ApplyGrid(Page page, std::vector<GridRow> grid) {
    slotAlerts_->Refreshed(grid);
    app_.GridRefreshed(grid);
    const bool scanner = page == Page::Scanner;
    ui::ApplyGridContent(*(scanner ? SG_ : sg2_), *(scanner ? scannerModel_ : monitorModel_),
                         std::move(grid));
    ShowHiddenRows();
}

void Tmain::GridFilterChanged() {
    const ui::GridFilter filter{.text = filterField_->text(),
                                .hideEmpty = settings_.HideEmpty,
                                .hideFull = settings_.HideFull,
                                .hidePassword = settings_.HidePassword,
                                .countBotsApart = settings_.CountBots};
    for (QTableView* grid : {SG_, sg2_}) {
        ui::SortFilterOf(*grid)->SetFilter(filter);
    }
    ShowHiddenRows();
}

void Tmain::CountBots1Click() {
    GridFilterChanged();
    // The details shown count the bots as the grid now does.
    if (DetailsRequest* details = app_.Details()) {
        details->Reshow();
    }
}

void Tmain::Filter1Click() {
    filterField_->Open();
}

void Tmain::Chart1Click() {
    if (DetailsChart* chart = app_.Chart()) {
        chart->SetShown(settings_.Chart);
    }
}

void Tmain::ShowHiddenRows() {
    const int hidden = ui::SortFilterOf(*CurrentGrid())->HiddenRows();
    if (hidden > 0) {
        hiddenRows_->setText((hidden == 1 ? Texts().sHiddenRow : Texts().sHiddenRows).arg(hidden));
    }
    hiddenRows_->setVisible(hidden > 0);
    filterField_->setPlaceholderText(Texts().sFilterHint);
}

void Tmain::Timer1Timer() {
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
    session_->Cycle().SetSweepMode(!settings_.Brc);
    ShowSettings();
    ShowCycleState();
}

void Tmain::PCChanging() {
    session_->Cycle().PageChanging();
    ShowCycleState();
}

void Tmain::PCChange(int page) {
    session_->Cycle().PageChanged(page == 1 ? Page::Monitor : Page::Scanner);
    ShowCycleState();
    ShowHiddenRows();
}

}  // namespace vistral::app
