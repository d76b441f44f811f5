#include "app/MainF.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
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

#include "app/DetailsWindowView.h"
#include "app/TrayClicks.h"
#include "app/WatchListEditing.h"
#include "assets/AppIcon.h"
#include "query/TextCodec.h"
#include "scan/ServerGrid.h"
#include "scan/WatchListFile.h"
#include "ui/CDpath.h"
#include "ui/GameLaunchForm.h"
#include "ui/GridGeometry.h"
#include "ui/GridMouse.h"
#include "ui/MyAbout.h"
#include "ui/Pls.h"
#include "ui/RangeEditing.h"
#include "ui/ScreenFit.h"
#include "ui/ServerGridModel.h"
#include "ui/ServerGridView.h"
#include "ui/SettHL.h"
#include "ui/setthl2.h"
#include "ui/setts.h"

namespace vistral::app {
namespace {

using ui::kGridLine;

// Design captions of the main window where they differ from the Russian texts.
const std::map<QString, QString>& DesignCaptionExceptions() {
    static const std::map<QString, QString> exceptions{
        {"Flie1", QStringLiteral("&Файл")},
        {"Exit1", QStringLiteral("&Выход")},
        {"Setting1", QStringLiteral("&Настройки")},
        {"adds", QStringLiteral("Добавить серв")},
        {"dels", QStringLiteral("Удалить серв")},
        {"CD1", QStringLiteral("Предупеждение C-Death ")},
        {"Help1", QStringLiteral("О программе...")},
        {"Serverinfo1", QStringLiteral("Server &info")},
        {"Connect1", QStringLiteral("&Connect ")},
        {"Exit2", QStringLiteral("&Exit")},
        {"Serverinfo2", QStringLiteral("Server info")},
        {"N10", QStringLiteral("Connect ")},
        {"Addserver1", QStringLiteral("Add server")},
        {"Deleteserver1", QStringLiteral("Delete server")},
        {"Edit1", QStringLiteral("Edit...")},
    };
    return exceptions;
}

QString DesignCaption(const char* name) {
    const auto& exceptions = DesignCaptionExceptions();
    if (const auto found = exceptions.find(QLatin1String(name)); found != exceptions.end()) {
        return found->second;
    }
    for (const Caption& caption : Captions()) {
        if (qstrcmp(caption.window, "main") == 0 && qstrcmp(caption.component, name) == 0) {
            return caption.russian;
        }
    }
    return {};
}

QMenu* Submenu(QWidget* parent, const char* name, const QString& title) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

QAction* Item(QMenu* menu, const char* name, bool checkable = false, bool checked = false) {
    QAction* action = menu->addAction(DesignCaption(name));
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    action->setChecked(checked);
    return action;
}

void Separator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QLatin1String(name));
}

GridHeaders CurrentHeaders() {
    const InterfaceTexts& t = Texts();
    return GridHeaders{t.sColAddress.toStdString(),    t.sColMod.toStdString(),
                       t.sColServerName.toStdString(), t.sColMap.toStdString(),
                       t.sColPlayers.toStdString(),    t.sColPing.toStdString()};
}

}  // namespace

std::vector<std::string> DefaultWatchList() {
    // Lines 3 and 4 name a host of a reserved domain: it never resolves, so a new
    // list sends nothing to anyone's server until the user enters real ones.
    return {"10.0.0.4:27015", "10.0.0.4:27016", "cs.example.net:27015", "cs.example.net:27016"};
}

Tmain::Tmain(const MainEnvironment& environment) : env_(environment) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Vistral v4.0"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setGeometry(459, 368, 630, 267);
    setMinimumWidth(630);
    setMaximumWidth(630);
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
    SetLaunchProcesses(systemProcesses_);
    FormCreate();
}

Tmain::~Tmain() {
    Timer1_.stop();
    if (session_) {
        session_->Stop();
    }
}

void Tmain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    MenuItems& m = items_;

    QMenu* file = Submenu(this, "Flie1", DesignCaption("Flie1"));
    bar->addMenu(file);
    m.adds = Item(file, "adds");
    m.dels = Item(file, "dels");
    m.edits = Item(file, "edits");
    for (QAction* item : {m.adds, m.dels, m.edits}) {
        item->setEnabled(false);
    }
    connect(m.adds, &QAction::triggered, this, &Tmain::Addserver1Click);
    connect(m.dels, &QAction::triggered, this, &Tmain::Deleteserver1Click);
    connect(m.edits, &QAction::triggered, this, &Tmain::Edit1Click);
    Separator(file, "N14");
    m.Exit1 = Item(file, "Exit1");
    connect(m.Exit1, &QAction::triggered, this, &Tmain::Exit1Click);

    QMenu* settings = Submenu(this, "Setting1", DesignCaption("Setting1"));
    bar->addMenu(settings);
    QMenu* scanType = Submenu(settings, "ScanT", DesignCaption("ScanT"));
    settings->addMenu(scanType);
    m.per = Item(scanType, "per", true, true);
    connect(m.per, &QAction::triggered, this, &Tmain::perClick);
    m.Brc = Item(scanType, "Brc", true, false);
    m.Brc->setToolTip(QStringLiteral("Аналог команды Slist"));
    connect(m.Brc, &QAction::triggered, this, &Tmain::BrcClick);
    m.Server1 = Item(settings, "Server1");
    connect(m.Server1, &QAction::triggered, this, &Tmain::Server1Click);
    m.N20 = Item(settings, "N20", true, false);
    connect(m.N20, &QAction::triggered, this, &Tmain::N20Click);
    Separator(settings, "N9");
    m.HalfLifedir1 = Item(settings, "HalfLifedir1");
    connect(m.HalfLifedir1, &QAction::triggered, this, &Tmain::HalfLifedir1Click);
    m.HalfLife21 = Item(settings, "HalfLife21");
    connect(m.HalfLife21, &QAction::triggered, this, &Tmain::HalfLife21Click);
    Separator(settings, "N13");
    m.N18 = Item(settings, "N18", true, true);
    connect(m.N18, &QAction::triggered, this, &Tmain::N18Click);
    m.CD1 = Item(settings, "CD1", true, true);  // the tick is the setting
    m.CDeath1 = Item(settings, "CDeath1");
    connect(m.CDeath1, &QAction::triggered, this, &Tmain::CDeath1Click);
    Separator(settings, "N17");
    m.N2 = Item(settings, "N2", true, true);
    m.N16 = Item(settings, "N16", true, false);
    Separator(settings, "N15");
    QMenu* language = Submenu(settings, "N4", DesignCaption("N4"));
    settings->addMenu(language);
    m.N5 = language->addAction(QStringLiteral("Русский"));
    m.N5->setObjectName(QStringLiteral("N5"));
    m.N5->setCheckable(true);
    m.N5->setChecked(true);
    connect(m.N5, &QAction::triggered, this, &Tmain::N5Click);
    m.nglish1 = language->addAction(QStringLiteral("Еnglish "));
    m.nglish1->setObjectName(QStringLiteral("nglish1"));
    m.nglish1->setCheckable(true);
    connect(m.nglish1, &QAction::triggered, this, &Tmain::nglish1Click);
    Separator(settings, "N6");
    m.N7 = Item(settings, "N7", true, false);
    connect(m.N7, &QAction::triggered, this, &Tmain::N7Click);

    m.N19 = bar->addAction(DesignCaption("N19"));
    m.N19->setObjectName(QStringLiteral("N19"));
    m.N19->setShortcut(Qt::Key_F5);
    m.N19->setShortcutContext(Qt::ApplicationShortcut);
    addAction(m.N19);  // F5 works while the menu bar has no focus
    connect(m.N19, &QAction::triggered, this, &Tmain::N19Click);

    QMenu* help = Submenu(this, "n8", QStringLiteral("?"));
    bar->addMenu(help);
    m.Help1 = Item(help, "Help1");
    connect(m.Help1, &QAction::triggered, this, &Tmain::About1Click);

    PopupMenu1_ = Submenu(this, "PopupMenu1", QString());
    m.Serverinfo1 = Item(PopupMenu1_, "Serverinfo1");
    connect(m.Serverinfo1, &QAction::triggered, this,
            [this] { Serverinfo1Click(DetailsRequest::Source::MenuItem); });
    Separator(PopupMenu1_, "N1");
    m.Connect1 = Item(PopupMenu1_, "Connect1");
    connect(m.Connect1, &QAction::triggered, this, &Tmain::SGDblClick);
    Separator(PopupMenu1_, "N3");
    m.Exit2 = Item(PopupMenu1_, "Exit2");
    m.Exit2->setVisible(false);  // shown only while the program sits in the tray
    connect(m.Exit2, &QAction::triggered, this, &Tmain::Exit2Click);

    PopupMenu2_ = Submenu(this, "PopupMenu2", QString());
    m.Serverinfo2 = Item(PopupMenu2_, "Serverinfo2");
    connect(m.Serverinfo2, &QAction::triggered, this,
            [this] { Serverinfo1Click(DetailsRequest::Source::MenuItem); });
    Separator(PopupMenu2_, "N12");
    m.N10 = Item(PopupMenu2_, "N10");
    connect(m.N10, &QAction::triggered, this, &Tmain::SGDblClick);
    Separator(PopupMenu2_, "N11");
    m.Addserver1 = Item(PopupMenu2_, "Addserver1");
    connect(m.Addserver1, &QAction::triggered, this, &Tmain::Addserver1Click);
    m.Deleteserver1 = Item(PopupMenu2_, "Deleteserver1");
    connect(m.Deleteserver1, &QAction::triggered, this, &Tmain::Deleteserver1Click);
    m.Edit1 = Item(PopupMenu2_, "Edit1");
    connect(m.Edit1, &QAction::triggered, this, &Tmain::Edit1Click);
}

void Tmain::BuildPages() {
    PC_ = new QTabWidget(this);
    PC_->setObjectName(QStringLiteral("PC"));
    PC_->setDocumentMode(true);
    scannerModel_ = new ui::ServerGridModel(this);
    monitorModel_ = new ui::ServerGridModel(this);
    SG_ = ui::MakeServerGrid(this, "SG", scannerModel_, true);
    sg2_ = ui::MakeServerGrid(this, "sg2", monitorModel_, false);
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
    for (QTableView* grid : {SG_, sg2_}) {
        connect(grid, &QAbstractItemView::clicked, this,
                [this] { Serverinfo1Click(DetailsRequest::Source::GridClick); });
        connect(grid, &QAbstractItemView::doubleClicked, this, &Tmain::SGDblClick);
    }
    connect(PC_, &QTabWidget::currentChanged, this, [this](int index) {
        PCChanging();
        PCChange(index);
    });
    setCentralWidget(PC_);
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
}

void Tmain::FormCreate() {
    session_ = std::make_unique<ScanSession>(
        env_.echo,
        ScanSession::Hooks{
            .headers = CurrentHeaders,
            .gridReady = [this](Page page,
                                std::vector<GridRow> grid) { ApplyGrid(page, std::move(grid)); },
            .cycleChanged = [this] { ShowCycleState(); },
            .detailsReceived =
                [this](DetailsReply reply) {
                    if (detailsRequest_) {
                        detailsRequest_->Received(reply);
                    }
                },
        },
        this);
    if (env_.store) {
        MainSettings loaded = settings_;
        loaded_ = LoadSettings(*env_.store, loaded);
        ApplySettings(loaded, loaded_.complete);
        if (!loaded_.complete) {
            // What was read stays; nothing unread is written back (see Settings.h).
            SaveSettings();
        }
    }
    LoadMonitorList();
    session_->SetSweepRange(Range());
    session_->StartCycle(items_.N20->isChecked(), items_.per->isChecked());
    ShowCycleState();
    if (const std::string& error = session_->Engine().SocketError(); !error.empty()) {
        // Nothing can be scanned; say so where the user looks.
        auto* socketError = new QLabel(QString::fromStdString(error));
        socketError->setObjectName(QStringLiteral("SocketError"));
        statusBar()->addPermanentWidget(socketError);
    }
}

void Tmain::LoadMonitorList() {
    const std::string path = env_.watchListPath.toStdString();
    WatchListRead read = ReadWatchList(path);
    if (read.missing) {
        // The first start: the file is made with the default list.
        SaveWatchList(path, DefaultWatchList());
        read = ReadWatchList(path);
    } else if (!read.error.empty()) {
        // The user's list is there but unreadable: the run starts empty, and the
        // file is written only once the user changes the list. The language is
        // not applied yet, so the text is taken from the tick it will follow.
        keepWatchListFile_ = true;
        const InterfaceTexts& texts =
            TextsOf(items_.N5->isChecked() ? Language::Russian : Language::English);
        env_.prompts->Error(
            texts.sWatchListNotRead.arg(env_.watchListPath, QString::fromStdString(read.error)));
    }
    Lists().monitor.Assign(std::move(read.entries));
}

void Tmain::AttachForms(const Forms& forms) {
    forms_ = forms;
    AttachLaunchDialogs();
    if (forms_.about) {
        forms_.about->SetUrlOpener([this](const QUrl& url) { env_.prompts->OpenUrl(url); });
    }
    if (forms_.details) {
        if (env_.store) {
            loaded_.unread.unite(LoadDetailsSettings(*env_.store, details_).unread);
        }
        forms_.details->FormCreate(details_.PHeight, details_.columns,
                                   screen()->availableGeometry());
        detailsView_ = std::make_unique<DetailsWindowView>(
            *forms_.details, *this, [this] { return items_.N5->isChecked(); });
        detailsRequest_ = std::make_unique<DetailsRequest>(
            *detailsView_,
            DetailsRequest::Hooks{
                .send = [this](const Endpoint& server) { session_->RequestDetails(server); },
                .after =
                    [this](std::chrono::milliseconds pause, std::function<void()> rest) {
                        QTimer::singleShot(pause, this, std::move(rest));
                    },
                .setTrayHint =
                    [this](const QString& hint) {
                        trayHint_ = hint;
                        TrayIcon1_->setToolTip(hint);
                    },
            });
    }
    if (forms_.range) {
        rangeEditing_ = new ui::RangeEditing(
            *forms_.range, {.settings =
                                [this] {
                                    return ui::RangeSettings{settings_.ip1,   settings_.ip2,
                                                             settings_.subF,  settings_.subT,
                                                             settings_.compF, settings_.compT};
                                },
                            .store =
                                [this](const ui::RangeSettings& r) {
                                    settings_.ip1 = r.ip1;
                                    settings_.ip2 = r.ip2;
                                    settings_.subF = r.subF;
                                    settings_.subT = r.subT;
                                    settings_.compF = r.compF;
                                    settings_.compT = r.compT;
                                    session_->SetSweepRange(Range());
                                },
                            .inputError = [this] { env_.prompts->Message(Texts().sInputError); },
                            .closed =
                                [this] {
                                    session_->Cycle().RangeDialogClosed();
                                    ShowCycleState();
                                }});
    }
}

SweepRange Tmain::Range() const {
    return SweepRange{settings_.ip1.toStdString(),   settings_.ip2.toStdString(),
                      settings_.subF.toStdString(),  settings_.subT.toStdString(),
                      settings_.compF.toStdString(), settings_.compT.toStdString()};
}

MainSettings Tmain::FitToScreen(MainSettings s, bool widthRule) const {
    // Far beyond any screen, yet small enough for the sums below.
    constexpr int kFarAway = 1 << 24;
    const QMargins frame = ui::kFrameAllowance;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    s.Left = std::clamp(s.Left, -kFarAway, kFarAway);
    s.Top = std::clamp(s.Top, -kFarAway, kFarAway);
    s.Height = std::clamp(s.Height, 0, kFarAway);
    const QRect area =
        ui::ScreenFor(QRect(s.Left, s.Top, width() + frameWidth, s.Height + frameHeight))
            ->availableGeometry();

    // No narrower than a user can drag a column, and the window the columns
    // make no wider than the screen.
    const int least = SG_->horizontalHeader()->minimumSectionSize() - kGridLine;
    const std::vector<int> columns =
        ui::FitWidths({s.columns.begin(), s.columns.end()}, least,
                      area.width() - frameWidth - ui::MainWindowWidth(std::array<int, 6>{}));
    std::copy(columns.begin(), columns.end(), s.columns.begin());
    const int leastHeight = std::max(minimumHeight(), minimumSizeHint().height());
    s.Height =
        std::clamp(s.Height, leastHeight, std::max(leastHeight, area.height() - frameHeight));

    const int w = widthRule ? ui::MainWindowWidth(s.columns) : width();
    const QPoint place =
        ui::FitPosition(QRect(s.Left, s.Top, w + frameWidth, s.Height + frameHeight), area);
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
    const MenuItems& m = items_;
    m.N18->setChecked(s.CDRun);
    m.CD1->setEnabled(s.CDRun);
    m.CDeath1->setEnabled(s.CDRun);
    m.N20->setChecked(s.AutoS);
    m.N19->setVisible(!s.AutoS);
    move(s.Left, s.Top);
    resize(width(), s.Height);
    m.N2->setChecked(s.conf);
    m.N5->setChecked(s.Rus);
    m.N16->setChecked(s.Eoc);
    m.N7->setChecked(s.Sot);
    m.per->setChecked(s.Per);
    m.Brc->setChecked(s.Brc);
    m.Server1->setEnabled(s.Per);
    setWindowFlag(Qt::WindowStaysOnTopHint, s.Sot);
    m.CD1->setChecked(s.CD);
    if (widthRule) {
        ApplyWidthRule();
    }
}

void Tmain::ApplyWidthRule() {
    std::array<int, 6> columns{};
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
    const MenuItems& m = items_;
    s.CDRun = m.N18->isChecked();
    s.AutoS = m.N20->isChecked();
    s.Left = x();
    s.Top = y();
    s.Height = height();
    s.conf = m.N2->isChecked();
    s.Rus = m.N5->isChecked();
    s.Eoc = m.N16->isChecked();
    s.CD = m.CD1->isChecked();
    s.Sot = m.N7->isChecked();
    s.Per = m.per->isChecked();
    s.Brc = m.Brc->isChecked();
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
    if (env_.store) {
        app::SaveSettings(*env_.store, CurrentSettings(), details_, loaded_.unread);
    }
}

LanguageScope Tmain::Scope() const {
    LanguageScope scope;
    scope.windows.push_back(const_cast<Tmain*>(this));
    for (QWidget* form :
         std::initializer_list<QWidget*>{forms_.range, forms_.halfLife, forms_.halfLife2,
                                         forms_.anticheatPath, forms_.details}) {
        if (form) {
            scope.windows.push_back(form);
        }
    }
    scope.russianItem = items_.N5;
    scope.englishItem = items_.nglish1;
    scope.scanStatus = panel1_;
    scope.autoScan = items_.N20->isChecked();
    if (forms_.halfLife) {
        scope.settingLabels.emplace_back(forms_.halfLife->Label2(), settings_.Path);
    }
    if (forms_.halfLife2) {
        scope.settingLabels.emplace_back(forms_.halfLife2->Label2(), settings_.Path2);
    }
    return scope;
}

void Tmain::ApplyLanguage() {
    items_.N5->isChecked() ? N5Click() : nglish1Click();
}

void Tmain::N5Click() {
    SetRussian(Scope());
}

void Tmain::nglish1Click() {
    SetEnglish(Scope());
}

void Tmain::N7Click() {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, items_.N7->isChecked());
    if (wasVisible) {
        show();  // changing the flags hides the window
    }
}

void Tmain::N18Click() {
    items_.CD1->setEnabled(!items_.CD1->isEnabled());
    items_.CDeath1->setEnabled(!items_.CDeath1->isEnabled());
}

void Tmain::Server1Click() {
    if (rangeEditing_ == nullptr) {
        return;
    }
    session_->Cycle().RangeDialogOpened();
    ShowCycleState();
    rangeEditing_->Exec(this);
}

void Tmain::WatchListChanged(bool changed) {
    if (changed) {
        keepWatchListFile_ = false;  // the user's edit is what is to be kept now
        // Saved at once, so a crash or a kill never loses an edit.
        StoreWatchList();
        session_->Cycle().WatchListChanged();
        ShowCycleState();
    }
}

bool Tmain::StoreWatchList() {
    const std::string error =
        WriteWatchList(env_.watchListPath.toStdString(), Lists().monitor.Snapshot());
    if (!error.empty()) {
        env_.prompts->Error(
            Texts().sWatchListNotSaved.arg(env_.watchListPath, QString::fromStdString(error)));
    }
    return error.empty();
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
    // Both game dialogs edit a path and its parameters, held in settings_.
    const auto gameHooks = [this, &browse](QString& path, QString& parameters) {
        return ui::GameLaunchHooks{
            .path = [&path] { return path; },
            .setPath = [&path](const QString& chosen) { path = chosen; },
            .parameters = [&parameters] { return parameters; },
            .setParameters = [&parameters](const QString& text) { parameters = text; },
            .saveSettings = [this] { SaveSettings(); },
            .browse = browse};
    };
    if (forms_.halfLife) {
        forms_.halfLife->SetHooks(gameHooks(settings_.Path, settings_.Param));
    }
    if (forms_.halfLife2) {
        forms_.halfLife2->SetHooks(gameHooks(settings_.Path2, settings_.Param2));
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
        forms_.halfLife->Open();
    }
}

void Tmain::HalfLife21Click() {
    if (forms_.halfLife2) {
        forms_.halfLife2->Open();
    }
}

void Tmain::CDeath1Click() {
    if (forms_.anticheatPath) {
        forms_.anticheatPath->Open();
    }
}

void Tmain::SetLaunchProcesses(launch::LaunchProcesses& processes) {
    launchHost_ = std::make_unique<GameLaunchHost>(
        *env_.prompts,
        GameLaunchHost::Window{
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
    launch_ = std::make_unique<launch::GameLaunch>(*launchHost_, processes);
}

void Tmain::SGDblClick() {
    if (auto address = launch_->Run(LaunchRowOf(CurrentRow()), LaunchSettingsOf(CurrentSettings()),
                                    LaunchTextsOf(Texts()))) {
        selectedAddress_ = std::move(*address);
    }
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
    session_->Stop();
    if (!closed_ && !keepWatchListFile_) {
        StoreWatchList();
    }
    closed_ = true;
}

QTableView* Tmain::CurrentGrid() const {
    return PC_->currentIndex() == 0 ? SG_ : sg2_;
}

GridRow Tmain::CurrentRow() const {
    const QTableView* grid = CurrentGrid();
    return (grid == SG_ ? scannerModel_ : monitorModel_)->RowAt(ui::SelectedRow(*grid));
}

void Tmain::Serverinfo1Click(DetailsRequest::Source source) {
    if (detailsRequest_) {
        detailsRequest_->Request(CurrentRow(), source);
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
    trayHint_ = QStringLiteral("Vistral v3.0");
    TrayIcon1_->setToolTip(trayHint_);
    // Without a tray the window stays an ordinary minimised window: it can never be lost.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon1_->show();
        hide();  // and with it the taskbar button
        items_.Exit2->setVisible(true);
    }
    session_->Cycle().TrayHidden();
    ShowCycleState();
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
    // The cycle from its first stage, with a pass at once.
    session_->Cycle().TrayRestored();
    ShowCycleState();
}

void Tmain::TrayIcon1Click() {
    TrayIcon1_->showMessage(QStringLiteral("Info:"), trayHint_, QSystemTrayIcon::Information,
                            10'000);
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
    items_.N19->setVisible(s.RefreshVisible());
    items_.N19->setEnabled(s.refreshEnabled);
    items_.Server1->setEnabled(s.RangeItemEnabled());
    for (QAction* item : {items_.adds, items_.dels, items_.edits}) {
        item->setEnabled(s.FileItemsEnabled());
    }
    panel0_->setText(QString::fromUtf8(s.passStatus.data(), static_cast<int>(s.passStatus.size())));
}

void Tmain::ApplyGrid(Page page, std::vector<GridRow> grid) {
    const bool scanner = page == Page::Scanner;
    ui::ApplyGridContent(*(scanner ? SG_ : sg2_), *(scanner ? scannerModel_ : monitorModel_),
                         std::move(grid));
}

void Tmain::Timer1Timer() {
    session_->Cycle().Tick();
    ShowCycleState();
}

void Tmain::N19Click() {
    session_->Cycle().RefreshClicked();
    ShowCycleState();
}

void Tmain::N20Click() {
    session_->Cycle().AutoScanClicked();
    panel1_->setText(session_->State().autoScan ? Texts().sAutoScanStatus
                                                : Texts().sManualScanStatus);
    ShowCycleState();
}

void Tmain::perClick() {
    items_.per->setChecked(true);
    items_.Brc->setChecked(false);
    session_->Cycle().SweepModeClicked();
    ShowCycleState();
}

void Tmain::BrcClick() {
    items_.per->setChecked(false);
    items_.Brc->setChecked(true);
    session_->Cycle().BroadcastModeClicked();
    ShowCycleState();
}

void Tmain::PCChanging() {
    session_->Cycle().PageChanging();
    ShowCycleState();
}

void Tmain::PCChange(int page) {
    session_->Cycle().PageChanged(page == 1 ? Page::Monitor : Page::Scanner);
    ShowCycleState();
}

}  // namespace vistral::app
