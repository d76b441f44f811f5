// The free-slot news through a desktop notification service, on a private
// session bus with a fake service of the test's own: a server's name reaches
// the note's body as text, never as markup, and a service that never answers
// costs the window nothing and gets one note for many servers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Lang.h"
#include "app/SlotAlerts.h"
#include "app/TrayText.h"

namespace vistral::app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A service of the test's own on the private bus, its own connection, each
// call answered by `answer` (no answer when it gives none).
class FakeService : public QDBusVirtualObject {
  public:
    using Answer = std::function<std::optional<QVariant>(const QDBusMessage&)>;
    FakeService(const QString& service, const QString& path, Answer answer)
        : service_(service), path_(path), answer_(std::move(answer)) {
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, service));
        registered_ = bus_->isConnected() && bus_->registerVirtualObject(path, this) &&
                      bus_->registerService(service);
    }
    ~FakeService() override {
        bus_->unregisterService(service_);
        bus_->unregisterObject(path_);
        QDBusConnection::disconnectFromBus(service_);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (const std::optional<QVariant> value = answer_(message)) {
            connection.send(message.createReply(*value));
        }
        return true;
    }

    void Emit(const QDBusMessage& signal) { bus_->send(signal); }

    bool registered_ = false;

  private:
    QString service_;
    QString path_;
    Answer answer_;
    std::unique_ptr<QDBusConnection> bus_;
};

// org.freedesktop.Notifications as far as Notify: records each note's body and
// answers it, or, when silent, never answers.
struct FakeNotifications {
    // Answers the first `answered` notes, each with its number from 1, and
    // says it has `capabilities`.
    explicit FakeNotifications(std::size_t answered, QStringList capabilities = {})
        : service(kService, kPath,
                  [this, answered, capabilities](const QDBusMessage& m) -> std::optional<QVariant> {
                      if (m.member() == QStringLiteral("GetCapabilities")) {
                          return QVariant(capabilities);
                      }
                      if (m.member() != QStringLiteral("Notify") || m.arguments().size() < 8) {
                          return std::nullopt;
                      }
                      titles.push_back(m.arguments().at(3).toString());
                      bodies.push_back(m.arguments().at(4).toString());
                      hints.push_back(qdbus_cast<QVariantMap>(m.arguments().at(6)));
                      expiries.push_back(m.arguments().at(7).toInt());
                      if (bodies.size() > answered) {
                          return std::nullopt;
                      }
                      return QVariant::fromValue(uint(bodies.size()));
                  }) {}
    // The user clicks note `id`.
    void Click(uint id) {
        QDBusMessage clicked =
            QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        clicked << id << QStringLiteral("default");
        service.Emit(clicked);
    }
    std::vector<QString> titles;
    std::vector<QString> bodies;
    std::vector<QVariantMap> hints;
    std::vector<int> expiries;
    FakeService service;
    bool registered_ = service.registered_;
};

// The text a note's body shows: the markup's entities read back.
QString BodyShows(QString body) {
    body.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    body.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    body.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    body.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    body.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return body;
}

GridRow Row(int n, const std::string& players, const std::string& name) {
    GridRow row;
    Cell(row, GridColumn::Address) = "127.0.0." + std::to_string(n) + ":27015";
    Cell(row, GridColumn::Players) = players;
    Cell(row, GridColumn::Name) = name;
    return row;
}

bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10'000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

struct Fixture {
    Fixture() { SetEnglish({}); }
    QWidget window;
    QSystemTrayIcon tray;
    std::vector<std::string> joined;
    bool sound = false;
    int sounds = 0;
    SlotAlerts alerts{
        tray,
        window,
        {.join = [this](const GridRow& row) { joined.push_back(Cell(row, GridColumn::Address)); },
         .inTray = [] { return false; },
         .trayBody = {},
         .sound = [this] { return sound; },
         .playSound = [this] { ++sounds; }}};
};

bool OnPrivateBus() {
    return std::getenv("VISTRAL_PRIVATE_SESSION_BUS") != nullptr &&
           QDBusConnection::sessionBus().isConnected();
}

TEST(SlotNotes, AServersNameIsTextInTheNotesBody) {
    if (!OnPrivateBus()) {
        GTEST_SKIP() << "needs the private session bus of private-session-bus.sh";
    }
    FakeNotifications service(1000);
    ASSERT_TRUE(service.registered_);
    Fixture f;
    const std::vector<std::string> names{
        "<b>bold</b> <i>it</i>",
        "<span foreground=\"red\" size=\"xx-large\">RED</span>",
        "<a href=\"http://127.0.0.1/\">click</a><img src=\"/dev/zero\">",
        "Tom & Jerry &amp; &lt;3 \"quoted\" 'single'",
        "unclosed <b",
    };
    int n = 1;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const GridRow full = Row(n, "16 / 16", name);
        f.alerts.WatchClicked(full);
        f.alerts.Refreshed({full});
        const std::size_t before = service.bodies.size();
        f.alerts.Refreshed({Row(n, "15 / 16", name)});
        ASSERT_TRUE(WaitFor([&] { return service.bodies.size() > before; }));
        const QString body = service.bodies.back();
        EXPECT_FALSE(body.contains(QLatin1Char('<')) || body.contains(QLatin1Char('>')))
            << body.toStdString();
        const QString expected = Texts().sSlotFreeBody.arg(
            QString::fromStdString(name), QString::fromStdString(Cell(full, GridColumn::Address)),
            QStringLiteral("15 / 16"));
        EXPECT_EQ(BodyShows(body).toStdString(), expected.toStdString());
        EXPECT_EQ(f.alerts.LastChannel(), SlotAlerts::Channel::Desktop);
        ++n;
    }
}

// 20 watched servers free a slot in one refresh while the service never
// answers: the window goes on at once, and the service gets one note that
// counts them; what frees while that note waits comes in one note after it.
TEST(SlotNotes, ASilentServiceGetsOneNoteAndTheWindowGoesOn) {
    if (!OnPrivateBus()) {
        GTEST_SKIP() << "needs the private session bus of private-session-bus.sh";
    }
    FakeNotifications service(0);
    ASSERT_TRUE(service.registered_);
    Fixture f;
    // The window's event loop, probed: the longest time between two ticks.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    const auto pass = [&f](int first, const std::string& players) {
        std::vector<GridRow> rows;
        for (int n = first; n < first + 20; ++n) {
            rows.push_back(Row(n, players, "Server " + std::to_string(n)));
        }
        f.alerts.Refreshed(rows);
    };
    for (int first : {1, 101}) {
        for (int n = first; n < first + 20; ++n) {
            f.alerts.WatchClicked(Row(n, "16 / 16", ""));
        }
    }
    sinceTick.start();
    probe.start();
    pass(1, "15 / 16");
    ASSERT_TRUE(WaitFor([&] { return !service.bodies.empty(); }));
    pass(101, "15 / 16");
    // The second pass waits for the first note's answer, which never comes.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(service.bodies.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return service.bodies.size() == 2; }));
    // No answer to the second either: the window asks for attention instead.
    ASSERT_TRUE(WaitFor([&] { return f.alerts.LastChannel() == SlotAlerts::Channel::Attention; }));
    probe.stop();
    EXPECT_LT(longestGap, 1000) << "the window stood still";
    for (const QString& body : service.bodies) {
        EXPECT_TRUE(body.startsWith(QStringLiteral("20 servers"))) << body.toStdString();
        EXPECT_TRUE(body.endsWith(QStringLiteral(", \u2026"))) << body.toStdString();
    }
    EXPECT_TRUE(service.bodies[0].contains(QStringLiteral("Server 1,")));
    EXPECT_TRUE(service.bodies[1].contains(QStringLiteral("Server 101,")));
    EXPECT_EQ(service.bodies.size(), 2u);
    EXPECT_TRUE(f.joined.empty());
}

// A click on a note joins the server that note told of, even when news of
// another server came while it was on its way; a note of several joins none.
TEST(SlotNotes, ANotesClickJoinsTheServerItToldOf) {
    if (!OnPrivateBus()) {
        GTEST_SKIP() << "needs the private session bus of private-session-bus.sh";
    }
    FakeNotifications service(1);  // the second note is never answered
    ASSERT_TRUE(service.registered_);
    Fixture f;
    for (int n : {2, 3}) {
        f.alerts.WatchClicked(Row(n, "16 / 16", "full"));
    }
    f.alerts.Refreshed({Row(2, "15 / 16", "first")});
    f.alerts.Refreshed({Row(3, "15 / 16", "second")});
    ASSERT_TRUE(WaitFor([&] { return service.bodies.size() == 2; }));
    service.Click(1);
    ASSERT_TRUE(WaitFor([&] { return !f.joined.empty(); }));
    EXPECT_EQ(f.joined, std::vector<std::string>{"127.0.0.2:27015"});
    service.Click(1);  // acted on once
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(f.joined.size(), 1u);
}

// A tray message goes to the notification service where the tray is a
// StatusNotifierItem host: there its body is markup; elsewhere it is plain.
TEST(SlotNotes, ATrayMessageIsMarkupWhereTheTrayIsTheNotificationService) {
    if (!OnPrivateBus()) {
        GTEST_SKIP() << "needs the private session bus of private-session-bus.sh";
    }
    const ui::ShownText name = ui::ShownText::FromServer("<b>Tom</b> & Jerry");
    {
        TrayText plain;
        EXPECT_EQ(plain.Body(name), name.Markup()) << "markup until the bus has answered";
        ASSERT_TRUE(WaitFor([&] { return plain.Known(); }));
        EXPECT_EQ(plain.Body(name).toStdString(), "<b>Tom</b> & Jerry");
    }
    FakeService watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                        QStringLiteral("/StatusNotifierWatcher"),
                        [](const QDBusMessage& m) -> std::optional<QVariant> {
                            if (m.member() != QStringLiteral("Get") ||
                                m.arguments().value(1).toString() !=
                                    QStringLiteral("IsStatusNotifierHostRegistered")) {
                                return std::nullopt;
                            }
                            return QVariant::fromValue(QDBusVariant(true));
                        });
    ASSERT_TRUE(watcher.registered_);
    TrayText notifications;
    ASSERT_TRUE(WaitFor([&] { return notifications.Known(); }));
    EXPECT_TRUE(notifications.ThroughNotifications());
    EXPECT_EQ(notifications.Body(name).toStdString(), "&lt;b&gt;Tom&lt;/b&gt; &amp; Jerry");
}

// A note stays until the user has seen it: no expiry, critical urgency. With
// "Sound with the news" ticked it asks for the desktop's sound, and where the
// service does not play sounds the program plays its own.
TEST(SlotNotes, ANoteStaysUntilSeenAndSoundsAsTicked) {
    if (!OnPrivateBus()) {
        GTEST_SKIP() << "needs the private session bus of private-session-bus.sh";
    }
    struct Case {
        bool sound;
        QStringList capabilities;
        bool hinted;  // the note asks for a sound
        int own;      // the program's own sounds
    };
    const QStringList plays{QStringLiteral("body"), QStringLiteral("sound")};
    for (const Case& c : {Case{false, plays, false, 0}, Case{true, plays, true, 0},
                          Case{true, {QStringLiteral("body")}, true, 1}}) {
        SCOPED_TRACE(c.capabilities.join(QLatin1Char(',')).toStdString() +
                     (c.sound ? " sound" : ""));
        FakeNotifications service(1000, c.capabilities);
        ASSERT_TRUE(service.registered_);
        Fixture f;
        f.sound = c.sound;
        // The service's capabilities are asked when the notes are set up.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 300) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        f.alerts.WatchClicked(Row(2, "16 / 16", "full"));
        f.alerts.Refreshed({Row(2, "15 / 16", "full")});
        ASSERT_TRUE(WaitFor([&] {
            return f.alerts.LastChannel() == SlotAlerts::Channel::Desktop && !service.hints.empty();
        }));
        ASSERT_TRUE(WaitFor([&] { return f.sounds == c.own; }));
        const QVariantMap& hints = service.hints.back();
        EXPECT_EQ(hints.value(QStringLiteral("urgency")).toInt(), 2);
        EXPECT_EQ(service.expiries.back(), 0);
        EXPECT_EQ(hints.contains(QStringLiteral("sound-name")), c.hinted);
        EXPECT_EQ(f.sounds, c.own);
    }
}

// Every kind of news names its server, and a friend, as text; a click joins
// what can be joined.
TEST(SlotNotes, EachKindOfNewsTellsItsServerAsText) {
    if (!OnPrivateBus()) {
        GTEST_SKIP() << "needs the private session bus of private-session-bus.sh";
    }
    FakeNotifications service(1000);
    ASSERT_TRUE(service.registered_);
    const std::string name = "<b>Dust</b> & co";
    const std::string player = "<i>Ivan</i> Иван";
    GridRow up = Row(2, "3 / 16", name);
    Cell(up, GridColumn::Ping) = "5";
    GridRow down = Row(2, "", "");
    Cell(down, GridColumn::Ping) = "Time out";
    struct Case {
        ServerChange change;
        GridRow row;
        QString title;
        QString body;
        bool joins;
    };
    const QString server = QString::fromStdString(name);
    const QString address = QStringLiteral("127.0.0.2:27015");
    const Case cases[] = {
        {ServerChange::CameUp, up, QStringLiteral("A server answers"),
         server + QStringLiteral("\n") + address + QStringLiteral(" answers again"), true},
        {ServerChange::WentAway, down, QStringLiteral("A server stopped answering"),
         server + QStringLiteral("\n") + address + QStringLiteral(" stopped answering"), false},
        {ServerChange::FriendPlays, up, QStringLiteral("A friend plays"),
         QString::fromStdString(player) + QStringLiteral(" is playing on ") + server +
             QStringLiteral("\n") + address,
         true},
    };
    uint id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        Fixture f;
        f.alerts.AnswerClicked(up);  // the server's name is known from here on
        f.alerts.AnswerClicked(up);
        f.alerts.Tell({{c.row, c.change, false, player}});
        ASSERT_TRUE(WaitFor([&] { return service.bodies.size() > id; }));
        ++id;
        EXPECT_EQ(service.titles.back(), c.title);
        EXPECT_FALSE(service.bodies.back().contains(QLatin1Char('<')));
        EXPECT_EQ(BodyShows(service.bodies.back()).toStdString(), c.body.toStdString());
        service.Click(id);
        if (c.joins) {
            ASSERT_TRUE(WaitFor([&] { return !f.joined.empty(); }));
        } else {
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 300) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            }
        }
        EXPECT_EQ(f.joined.size(), c.joins ? 1u : 0u);
    }
}

}  // namespace
}  // namespace vistral::app
