// The join of a server that wants a password, through the main window: the
// password kept with the tick is offered at the next join, filled in and
// ticked, also after a restart, and the game starts with it; "Forget
// passwords" empties the keyring and says so. The password never reaches the
// program's files.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStatusBar>
#include <functional>
#include <optional>
#include <vector>

#include "FakeSecrets.h"
#include "WindowFixture.h"
#include "WindowTestSupport.h"
#include "app/Lang.h"
#include "app/MainF.h"

namespace vistral::app {
namespace {

using test::FakeSecrets;
using test::RecordingProcesses;
using test::RecordingPrompts;
using test::ShowAndSelect;
using test::WaitUntil;
using test::WindowFixture;

const QString kPassword = QStringLiteral("s3cret pass");

// Answers the password prompt as `answer` says, recording what it was shown.
struct PasswordPrompts : RecordingPrompts {
    std::vector<PasswordAsk> asks;
    std::function<std::optional<PasswordAnswer>(const PasswordAsk&)> answer;
    std::optional<PasswordAnswer> TickedPassword(const PasswordAsk& ask) override {
        asks.push_back(ask);
        return answer(ask);
    }
};

// OK to the prompt as it is shown.
std::optional<PasswordAnswer> AsShown(const PasswordAsk& ask) {
    return PasswordAnswer{ask.password, ask.ticked};
}

ServerFields PasswordServer() {
    ServerFields fields;
    fields.texts.fill("0");
    fields[Field::Address] = "127.0.0.2:27015";
    fields[Field::Folder] = "cstrike";
    fields[Field::Players] = "3";
    fields[Field::Max] = "16";
    fields[Field::Engine] = "1";
    fields[Field::Password] = "1";
    return fields;
}

struct PasswordWindow {
    WindowFixture f{{{"conf", "0"},
                     {"CDRun", "0"},
                     {"Path", "/games/hl_linux"},
                     {"Param", "-noauth"},
                     {"Rus", "0"}}};
    FakeSecrets secrets;
    PasswordPrompts prompts;
    RecordingProcesses processes;

    // A new application and window over the same files and keyring, as at a start.
    Tmain& Start() {
        MainEnvironment env = f.Environment();
        env.prompts = &prompts;
        env.secrets = &secrets;
        Tmain& w = f.Open(env);
        w.ApplyLanguage();
        w.SetLaunchProcesses(processes);
        return w;
    }

    // A double click on the password server; the arguments the game started with.
    std::vector<std::string> Join(Tmain& w) {
        processes.started.clear();
        EXPECT_TRUE(ShowAndSelect(w, PasswordServer()));
        w.SGDblClick();
        WaitUntil([&] { return !processes.started.empty(); });  // after the clients' wait
        w.showNormal();
        return processes.started.empty() ? std::vector<std::string>{} : processes.started[0];
    }
};

std::vector<std::string> GameWith(const QString& password) {
    return {"/games/hl_linux",      "-game",   "cstrike",  "+password",
            password.toStdString(), "-noauth", "+connect", "127.0.0.2:27015"};
}

// Every file the program wrote in its folder holds none of the password's bytes.
::testing::AssertionResult NoFileHolds(const QString& folder, const QString& password) {
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) {
            return ::testing::AssertionFailure() << "cannot read " << file.fileName().toStdString();
        }
        ++read;
        if (file.readAll().contains(password.toUtf8())) {
            return ::testing::AssertionFailure() << file.fileName().toStdString() << " holds it";
        }
    }
    if (read == 0) {
        return ::testing::AssertionFailure() << "no file in " << folder.toStdString();
    }
    return ::testing::AssertionSuccess();
}

TEST(RememberedPassword, TickedItIsOfferedAtTheNextJoinAndTheGameStartsWithIt) {
    PasswordWindow p;
    Tmain& first = p.Start();
    p.prompts.answer = [](const PasswordAsk&) { return PasswordAnswer{kPassword, true}; };
    EXPECT_EQ(p.Join(first), GameWith(kPassword));
    ASSERT_EQ(p.prompts.asks.size(), 1u);
    EXPECT_EQ(p.prompts.asks[0].password, QString());
    EXPECT_FALSE(p.prompts.asks[0].ticked);
    EXPECT_EQ(p.prompts.asks[0].tick, QStringLiteral("Remember for this server"));
    EXPECT_EQ(p.prompts.asks[0].note, QString()) << "the keyring answered";

    p.prompts.answer = AsShown;
    EXPECT_EQ(p.Join(first), GameWith(kPassword));
    // And after a restart, from the keyring alone.
    first.close();
    Tmain& second = p.Start();
    EXPECT_EQ(p.Join(second), GameWith(kPassword));
    ASSERT_EQ(p.prompts.asks.size(), 3u);
    for (std::size_t ask : {1u, 2u}) {
        SCOPED_TRACE(ask);
        EXPECT_EQ(p.prompts.asks[ask].password, kPassword);
        EXPECT_TRUE(p.prompts.asks[ask].ticked);
    }
    second.close();
    EXPECT_TRUE(NoFileHolds(p.f.temp.dir.path(), kPassword));
}

TEST(RememberedPassword, ForgetPasswordsEmptiesTheKeyringAndSaysSo) {
    PasswordWindow p;
    Tmain& w = p.Start();
    p.prompts.answer = [](const PasswordAsk&) { return PasswordAnswer{kPassword, true}; };
    p.Join(w);
    ASSERT_FALSE(p.secrets.entries.empty());

    w.Items().ForgetPasswords1->trigger();
    EXPECT_TRUE(p.secrets.entries.empty());
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Remembered passwords forgotten: 1"));
    p.prompts.answer = AsShown;
    p.Join(w);
    ASSERT_EQ(p.prompts.asks.size(), 2u);
    EXPECT_EQ(p.prompts.asks[1].password, QString());
    EXPECT_FALSE(p.prompts.asks[1].ticked);
}

// The launch refuses a password with a control character, remembered or
// not; one refused is not kept either.
TEST(RememberedPassword, ARefusedPasswordIsNotKept) {
    PasswordWindow p;
    Tmain& w = p.Start();
    p.prompts.answer = [](const PasswordAsk&) {
        return PasswordAnswer{QStringLiteral("p\nw"), true};
    };
    p.prompts.shown.clear();
    EXPECT_TRUE(p.Join(w).empty());
    EXPECT_EQ(p.prompts.shown, QStringList{Texts().sPasswordControlCharacter});
    EXPECT_TRUE(p.secrets.entries.empty());
}

}  // namespace
}  // namespace vistral::app
