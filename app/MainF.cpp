#include "app/MainF.h"

#include <QAction>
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
#include <map>

#include "app/ServerGridModel.h"
#include "app/WatchListEditing.h"
#include "scan/ScanPass.h"
#include "scan/ServerGrid.h"
#include "scan/WatchListFile.h"
#include "ui/GridDrawing.h"
#include "ui/GridMouse.h"
#include "ui/RangeDialog.h"

namespace vistral::app {
namespace {

constexpr int kColumnWidthBeyond = 64;  // columns 6 to 13, past the window's edge
constexpr int kRowHeight = 17;
// A column's stored width leaves out the grid line after it; a section of the
// view holds both.
constexpr int kGridLine = 1;
// The room the width rule keeps beside the columns: the vertical scroll bar.
constexpr int kScrollBarWidth = 16;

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

QTableView* ServerGridView(QWidget* parent, const char* name, ServerGridModel* model,
                           bool headerLine) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setShowGrid(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(kScrollBarWidth));
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->horizontalHeader()->setFixedHeight(kRowHeight + 2);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    if (!headerLine) {
        grid->horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView::section { border: none; }"));
    }
    for (int c = 0; c < static_cast<int>(kGridColumns); ++c) {
        grid->setColumnWidth(
            c, (c < 6 ? kGridDesignWidths[static_cast<std::size_t>(c)] : kColumnWidthBeyond) +
                   kGridLine);
    }
    return grid;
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
    TrayIcon1_ = new QSystemTrayIcon(this);
    TrayIcon1_->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1_->setContextMenu(PopupMenu1_);
    FormCreate();
}

Tmain::~Tmain() {
    StopWorkers();
}

void Tmain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = Submenu(this, "Flie1", DesignCaption("Flie1"));
    bar->addMenu(file);
    QAction* adds = Item(file, "adds");
    QAction* dels = Item(file, "dels");
    QAction* edits = Item(file, "edits");
    for (QAction* item : {adds, dels, edits}) {
        item->setEnabled(false);
    }
    connect(adds, &QAction::triggered, this, &Tmain::Addserver1Click);
    connect(dels, &QAction::triggered, this, &Tmain::Deleteserver1Click);  // as Deleteserver1 does
    connect(edits, &QAction::triggered, this, &Tmain::Edit1Click);
    Separator(file, "N14");
    connect(Item(file, "Exit1"), &QAction::triggered, this, &Tmain::Exit1Click);

    QMenu* settings = Submenu(this, "Setting1", DesignCaption("Setting1"));
    bar->addMenu(settings);
    QMenu* scanType = Submenu(settings, "ScanT", DesignCaption("ScanT"));
    settings->addMenu(scanType);
    connect(Item(scanType, "per", true, true), &QAction::triggered, this, &Tmain::perClick);
    QAction* brc = Item(scanType, "Brc", true, false);
    brc->setToolTip(QStringLiteral("Аналог команды Slist"));
    connect(brc, &QAction::triggered, this, &Tmain::BrcClick);
    connect(Item(settings, "Server1"), &QAction::triggered, this, &Tmain::Server1Click);
    connect(Item(settings, "N20", true, false), &QAction::triggered, this, &Tmain::N20Click);
    Separator(settings, "N9");
    Item(settings, "HalfLifedir1");
    Item(settings, "HalfLife21");
    Separator(settings, "N13");
    connect(Item(settings, "N18", true, true), &QAction::triggered, this, &Tmain::N18Click);
    connect(Item(settings, "CD1", true, true), &QAction::triggered, this, &Tmain::CD1Click);
    Item(settings, "CDeath1");
    Separator(settings, "N17");
    connect(Item(settings, "N2", true, true), &QAction::triggered, this, &Tmain::N2Click);
    connect(Item(settings, "N16", true, false), &QAction::triggered, this, &Tmain::N16Click);
    Separator(settings, "N15");
    QMenu* language = Submenu(settings, "N4", DesignCaption("N4"));
    settings->addMenu(language);
    QAction* russian = language->addAction(QStringLiteral("Русский"));
    russian->setObjectName(QStringLiteral("N5"));
    russian->setCheckable(true);
    russian->setChecked(true);
    connect(russian, &QAction::triggered, this, &Tmain::N5Click);
    QAction* english = language->addAction(QStringLiteral("Еnglish "));
    english->setObjectName(QStringLiteral("nglish1"));
    english->setCheckable(true);
    connect(english, &QAction::triggered, this, &Tmain::nglish1Click);
    Separator(settings, "N6");
    connect(Item(settings, "N7", true, false), &QAction::triggered, this, &Tmain::N7Click);

    QAction* refresh = bar->addAction(DesignCaption("N19"));
    refresh->setObjectName(QStringLiteral("N19"));
    refresh->setShortcut(Qt::Key_F5);
    refresh->setShortcutContext(Qt::ApplicationShortcut);
    addAction(refresh);  // F5 works while the menu bar has no focus
    connect(refresh, &QAction::triggered, this, &Tmain::N19Click);

    QMenu* help = Submenu(this, "n8", QStringLiteral("?"));
    bar->addMenu(help);
    Item(help, "Help1");

    PopupMenu1_ = Submenu(this, "PopupMenu1", QString());
    Item(PopupMenu1_, "Serverinfo1");
    Separator(PopupMenu1_, "N1");
    Item(PopupMenu1_, "Connect1");
    Separator(PopupMenu1_, "N3");
    QAction* exit2 = Item(PopupMenu1_, "Exit2");
    exit2->setVisible(false);  // shown only while the program sits in the tray
    connect(exit2, &QAction::triggered, this, &Tmain::Exit2Click);

    PopupMenu2_ = Submenu(this, "PopupMenu2", QString());
    Item(PopupMenu2_, "Serverinfo2");
    Separator(PopupMenu2_, "N12");
    Item(PopupMenu2_, "N10");
    Separator(PopupMenu2_, "N11");
    connect(Item(PopupMenu2_, "Addserver1"), &QAction::triggered, this, &Tmain::Addserver1Click);
    connect(Item(PopupMenu2_, "Deleteserver1"), &QAction::triggered, this,
            &Tmain::Deleteserver1Click);
    connect(Item(PopupMenu2_, "Edit1"), &QAction::triggered, this, &Tmain::Edit1Click);
}

void Tmain::BuildPages() {
    PC_ = new QTabWidget(this);
    PC_->setObjectName(QStringLiteral("PC"));
    PC_->setDocumentMode(true);
    scannerModel_ = new ServerGridModel(this);
    monitorModel_ = new ServerGridModel(this);
    const auto page = [&](const char* name, QTableView* grid) {
        auto* tab = new QWidget;
        tab->setObjectName(QLatin1String(name));
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        PC_->addTab(tab, DesignCaption(name));
    };
    SG_ = ServerGridView(this, "SG", scannerModel_, true);
    sg2_ = ServerGridView(this, "sg2", monitorModel_, false);
    page("TS1", SG_);
    page("TS2", sg2_);
    ui::InstallServerGridDrawing(SG_, true);
    ui::InstallServerGridDrawing(sg2_, false);
    // A press on either grid brings the details window to the front when it is shown.
    const auto raiseDetails = [this] {
        for (QWidget* dialog : dialogs_) {
            if (dialog->objectName() == QLatin1String("plrs")) {
                ui::RaiseIfVisible(dialog);
            }
        }
    };
    ui::InstallServerGridPress(SG_, raiseDetails);
    ui::InstallServerGridPress(sg2_, raiseDetails);
    ui::InstallColumnWidthSync(SG_, sg2_, [this](int) { ApplyWidthRule(); });
    SG_->setContextMenuPolicy(Qt::CustomContextMenu);
    sg2_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1_->popup(SG_->viewport()->mapToGlobal(at)); });
    connect(sg2_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2_->popup(sg2_->viewport()->mapToGlobal(at)); });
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
    engine_ = std::make_unique<QueryEngine>(lists_.found, nullptr, env_.echo);
    engine_->Start();
    if (env_.store) {
        MainSettings loaded = settings_;
        loaded_ = LoadSettings(*env_.store, loaded);
        ApplySettings(loaded, loaded_.complete);
        if (!loaded_.complete) {
            // What was read stays; nothing unread is written back (see Settings.h).
            SaveSettings();
        }
    }
    const std::string path = env_.watchListPath.toStdString();
    auto entries = LoadWatchList(path);
    if (!entries) {
        SaveWatchList(path, DefaultWatchList());
        entries = LoadWatchList(path);
    }
    lists_.monitor.Assign(entries.value_or(std::vector<std::string>{}));
    cycle_ = std::make_unique<ScanCycle>(lists_, static_cast<CycleActions&>(*this),
                                         Action("N20")->isChecked(), Action("per")->isChecked());
    cycle_->Start();
    ShowCycleState();
}

void Tmain::ApplySettings(const MainSettings& s, bool widthRule) {
    settings_ = s;
    for (int i = 0; i < 6; ++i) {
        SG_->setColumnWidth(i, s.columns[static_cast<std::size_t>(i)] + kGridLine);
        sg2_->setColumnWidth(i, SG_->columnWidth(i));
    }
    Action("N18")->setChecked(s.CDRun);
    Action("CD1")->setEnabled(s.CDRun);
    Action("CDeath1")->setEnabled(s.CDRun);
    Action("N20")->setChecked(s.AutoS);
    Action("N19")->setVisible(!s.AutoS);
    move(s.Left, s.Top);
    resize(width(), s.Height);
    Action("N2")->setChecked(s.conf);
    Action("N5")->setChecked(s.Rus);
    Action("N16")->setChecked(s.Eoc);
    Action("N7")->setChecked(s.Sot);
    Action("per")->setChecked(s.Per);
    Action("Brc")->setChecked(s.Brc);
    Action("Server1")->setEnabled(s.Per);
    setWindowFlag(Qt::WindowStaysOnTopHint, s.Sot);
    Action("CD1")->setChecked(s.CD);
    if (widthRule) {
        ApplyWidthRule();
    }
}

void Tmain::ApplyWidthRule() {
    std::array<int, 6> columns{};
    for (int i = 0; i < 6; ++i) {
        columns[static_cast<std::size_t>(i)] = ColumnWidth(i);
    }
    const int w = MainWindowWidth(columns);
    setMinimumWidth(w);
    setMaximumWidth(w);
    resize(w, height());
}

MainSettings Tmain::CurrentSettings() const {
    MainSettings s = settings_;
    for (int i = 0; i < 6; ++i) {
        s.columns[static_cast<std::size_t>(i)] = ColumnWidth(i);
    }
    s.CDRun = Action("N18")->isChecked();
    s.AutoS = Action("N20")->isChecked();
    s.Left = x();
    s.Top = y();
    s.Height = height();
    s.conf = Action("N2")->isChecked();
    s.Rus = Action("N5")->isChecked();
    s.Eoc = Action("N16")->isChecked();
    s.CD = Action("CD1")->isChecked();
    s.Sot = Action("N7")->isChecked();
    s.Per = Action("per")->isChecked();
    s.Brc = Action("Brc")->isChecked();
    return s;
}

int Tmain::ColumnWidth(int column) const {
    return SG_->columnWidth(column) - kGridLine;
}

QAction* Tmain::Action(const char* name) const {
    return qobject_cast<QAction*>(FindComponent(const_cast<Tmain*>(this), QLatin1String(name)));
}

void Tmain::SaveSettings() {
    if (env_.store) {
        app::SaveSettings(*env_.store, CurrentSettings(), details_, loaded_.unread);
    }
}

void Tmain::SetLanguageWindows(std::vector<QWidget*> dialogs) {
    dialogs_ = std::move(dialogs);
}

LanguageScope Tmain::Scope() const {
    LanguageScope scope;
    scope.windows.push_back(const_cast<Tmain*>(this));
    scope.windows.insert(scope.windows.end(), dialogs_.begin(), dialogs_.end());
    scope.russianItem = Action("N5");
    scope.englishItem = Action("nglish1");
    scope.scanStatus = panel1_;
    scope.autoScan = Action("N20")->isChecked();
    for (QWidget* dialog : dialogs_) {
        auto* label = qobject_cast<QLabel*>(FindComponent(dialog, QStringLiteral("Label2")));
        if (dialog->objectName() == QLatin1String("Setth") && label) {
            scope.settingLabels.emplace_back(label, settings_.Path);
        } else if (dialog->objectName() == QLatin1String("Setth2") && label) {
            scope.settingLabels.emplace_back(label, settings_.Path2);
        }
    }
    return scope;
}

void Tmain::ApplyLanguage() {
    Action("N5")->isChecked() ? N5Click() : nglish1Click();
}

void Tmain::N5Click() {
    SetRussian(Scope());
}

void Tmain::nglish1Click() {
    SetEnglish(Scope());
}

void Tmain::N2Click() {}  // the tick is the setting; the action flips it itself

void Tmain::CD1Click() {}

void Tmain::N16Click() {}

void Tmain::N7Click() {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, Action("N7")->isChecked());
    if (wasVisible) {
        show();  // changing the flags hides the window
    }
}

void Tmain::N18Click() {
    Action("CD1")->setEnabled(!Action("CD1")->isEnabled());
    Action("CDeath1")->setEnabled(!Action("CDeath1")->isEnabled());
}

void Tmain::AttachRangeDialog(ui::TSett& form) {
    rangeDialog_ = new ui::RangeDialog(
        form, {.settings =
                   [this] {
                       return ui::RangeSettings{settings_.ip1,  settings_.ip2,   settings_.subF,
                                                settings_.subT, settings_.compF, settings_.compT};
                   },
               .store =
                   [this](const ui::RangeSettings& r) {
                       settings_.ip1 = r.ip1;
                       settings_.ip2 = r.ip2;
                       settings_.subF = r.subF;
                       settings_.subT = r.subT;
                       settings_.compF = r.compF;
                       settings_.compT = r.compT;
                   },
               .inputError = [this] { env_.prompts->Message(Texts().sInputError); },
               .closed =
                   [this] {
                       cycle_->RangeDialogClosed();
                       ShowCycleState();
                   }});
}

void Tmain::Server1Click() {
    if (rangeDialog_ == nullptr) {
        return;
    }
    cycle_->RangeDialogOpened();
    ShowCycleState();
    rangeDialog_->Exec();
}

void Tmain::WatchListChanged(bool changed) {
    if (changed) {
        cycle_->WatchListChanged();
        ShowCycleState();
    }
}

void Tmain::Addserver1Click() {
    WatchListChanged(app::AddServer(*env_.prompts, Texts(), lists_.monitor));
}

void Tmain::Edit1Click() {
    WatchListChanged(app::EditServer(*env_.prompts, Texts(), lists_.monitor,
                                     SelectedMonitorEntry(*sg2_, *monitorModel_)));
}

void Tmain::Deleteserver1Click() {
    WatchListChanged(app::DeleteServer(*env_.prompts, Texts(), lists_.monitor,
                                       SelectedMonitorEntry(*sg2_, *monitorModel_)));
}

void Tmain::Exit1Click() {
    SaveSettings();
    close();
}

void Tmain::Exit2Click() {
    close();
}

void Tmain::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    event->accept();
}

void Tmain::FormCloseQuery() {
    SaveSettings();
    StopWorkers();
    if (!closed_) {
        SaveWatchList(env_.watchListPath.toStdString(), lists_.monitor.Snapshot());
    }
    closed_ = true;
}

void Tmain::StopWorkers() {
    Timer1_.stop();
    if (engine_) {
        engine_->Stop();
    }
    for (Worker& worker : workers_) {
        worker.thread.request_stop();
    }
    workers_.clear();  // joins every one
}

void Tmain::StartWorker(std::function<void(std::stop_token)> body) {
    workers_.remove_if([](const Worker& w) { return w.done->load(); });  // joins finished ones
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({done, std::jthread([done, body = std::move(body)](std::stop_token stop) {
                            body(std::move(stop));
                            *done = true;
                        })});
}

// --- the cycle ---------------------------------------------------------------

void Tmain::ShowCycleState() {
    const CycleState& s = cycle_->State();
    if (Timer1_.interval() != s.intervalMs) {
        Timer1_.setInterval(s.intervalMs);
    }
    if (s.timerEnabled && !Timer1_.isActive()) {
        Timer1_.start();
    } else if (!s.timerEnabled && Timer1_.isActive()) {
        Timer1_.stop();
    }
    Action("N19")->setVisible(s.RefreshVisible());
    Action("N19")->setEnabled(s.refreshEnabled);
    Action("Server1")->setEnabled(s.RangeItemEnabled());
    for (const char* item : {"adds", "dels", "edits"}) {
        Action(item)->setEnabled(s.FileItemsEnabled());
    }
    panel0_->setText(QString::fromUtf8(s.passStatus.data(), static_cast<int>(s.passStatus.size())));
}

void Tmain::Timer1Timer() {
    cycle_->Tick();
    ShowCycleState();
}

void Tmain::N19Click() {
    cycle_->RefreshClicked();
    ShowCycleState();
}

void Tmain::N20Click() {
    cycle_->AutoScanClicked();
    panel1_->setText(cycle_->State().autoScan ? Texts().sAutoScanStatus
                                              : Texts().sManualScanStatus);
    ShowCycleState();
}

void Tmain::perClick() {
    Action("per")->setChecked(true);
    Action("Brc")->setChecked(false);
    cycle_->SweepModeClicked();
    ShowCycleState();
}

void Tmain::BrcClick() {
    Action("per")->setChecked(false);
    Action("Brc")->setChecked(true);
    cycle_->BroadcastModeClicked();
    ShowCycleState();
}

void Tmain::PCChanging() {
    cycle_->PageChanging();
    ShowCycleState();
}

void Tmain::PCChange(int page) {
    cycle_->PageChanged(page == 1 ? Page::Monitor : Page::Scanner);
    ShowCycleState();
}

void Tmain::StartScanPass() {
    ScanPassInputs inputs;
    inputs.mode = cycle_->State().Mode();
    inputs.range = SweepRange{settings_.ip1.toStdString(),   settings_.ip2.toStdString(),
                              settings_.subF.toStdString(),  settings_.subT.toStdString(),
                              settings_.compF.toStdString(), settings_.compT.toStdString()};
    inputs.monitor = lists_.monitor.Snapshot();
    latestPass_ = std::stop_source();
    StartWorker([this, inputs = std::move(inputs),
                 tabStop = latestPass_.get_token()](std::stop_token closing) {
        // Stopped by a tab change (the latest pass only) or by the close.
        std::stop_source either;
        std::stop_callback onTab(tabStop, [&either] { either.request_stop(); });
        std::stop_callback onClose(closing, [&either] { either.request_stop(); });
        RunScanPass(inputs, engine_->Udp(), engine_->Clock(), either.get_token());
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (cycle_ && !closed_) {
                    cycle_->PassEnded();
                    ShowCycleState();
                }
            },
            Qt::QueuedConnection);
    });
}

void Tmain::StopScanPass() {
    latestPass_.request_stop();
}

void Tmain::StartRefresh() {
    const bool scanner = PC_->currentIndex() == 0;
    if (scanner && !lists_.shownReady) {
        return;  // no snapshot yet: the grid keeps what it shows
    }
    StartWorker([this, scanner, headers = CurrentHeaders()](std::stop_token) {
        const std::vector<std::string> shown = lists_.shown.Snapshot();
        auto grid = scanner ? ScannerGrid(shown, headers)
                            : MonitorGrid(lists_.monitor.Snapshot(), shown, headers);
        QMetaObject::invokeMethod(
            this,
            [this, scanner, grid = std::move(grid)]() mutable {
                // The selected row stays selected across a refresh, as far as it still exists.
                QTableView* view = scanner ? SG_ : sg2_;
                const int selected = view->currentIndex().row();
                (scanner ? scannerModel_ : monitorModel_)->SetContent(std::move(grid));
                if (selected >= 0 && selected < view->model()->rowCount()) {
                    view->selectRow(selected);
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace vistral::app
