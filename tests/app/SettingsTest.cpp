#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSize>
#include <string>
#include <type_traits>
#include <variant>

#include "TempDir.h"
#include "WindowTestSupport.h"
#include "app/Application.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"

namespace vistral::app {
namespace {

using test::RecordingPrompts;
using test::TempDir;

TEST(SettingsStore, ReadsTextsNumbersAndBooleansByTheirRules) {
    TempDir temp;
    SettingsStore store(temp.Path("s.conf"));
    store.WriteText("two", "2");
    store.WriteText("yes", "yes");
    store.WriteText("empty", "");
    store.WriteText("minus", "-7");
    store.WriteBool("off", false);
    EXPECT_EQ(store.ReadBool("two", false), true);
    EXPECT_EQ(store.ReadBool("yes", true), true);
    EXPECT_EQ(store.ReadBool("yes", false), false);
    EXPECT_EQ(store.ReadBool("empty", true), true);
    EXPECT_EQ(store.ReadBool("off", true), false);
    EXPECT_EQ(store.ReadBool("absent", true), true);
    EXPECT_EQ(store.ReadInteger("minus", 5), -7);
    EXPECT_EQ(store.ReadInteger("yes", 5), 5);
    EXPECT_EQ(store.ReadText("empty", "fallback"), QString(""));
    EXPECT_EQ(store.ReadText("absent", "fallback"), QString("fallback"));
}

TEST(SettingsStore, AValueThatIsNotTextCannotBeRead) {
    TempDir temp;
    SettingsStore store(temp.Path("s.conf"));
    store.Raw().setValue("settings/list", QStringList{"a", "b"});
    store.Raw().setValue("settings/number", QVariant::fromValue(QSize(1, 2)));
    store.Sync();
    SettingsStore reread(temp.Path("s.conf"));
    EXPECT_FALSE(reread.ReadText("list", "x"));
    EXPECT_FALSE(reread.ReadInteger("number", 1));
    EXPECT_FALSE(reread.ReadBool("list", true));
}

// A write that does not reach the file says so, naming it; one that does says
// nothing. Root writes anywhere permissions allow nothing, so the files that
// cannot be made are ones whose folder is a plain file, or that are a folder.
TEST(SettingsStore, AFileThatCannotBeWrittenIsReported) {
    TempDir temp;
    {
        QFile plain(temp.Path("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(temp.Path("")).mkdir("folder"));
    struct Case {
        QString file;
        bool written;
    };
    const Case cases[] = {
        {temp.Path("s.conf"), true},
        {temp.Path("new/folder/s.conf"), true},
        {temp.Path("plain/s.conf"), false},
        {temp.Path("folder"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        SettingsStore store(c.file);
        store.WriteText("Path", "x");
        const std::optional<StoreError> failure = store.Sync();
        ASSERT_EQ(failure.has_value(), !c.written);
        if (failure) {
            EXPECT_EQ(failure->kind, StoreError::Kind::Access);
            EXPECT_TRUE(failure->reason.startsWith(c.file)) << failure->reason.toStdString();
        } else {
            EXPECT_EQ(SettingsStore(c.file).ReadText("Path", {}), QString("x"));
        }
    }
}

TEST(Settings, FirstLoadGivesEveryDefaultAndTheWindowWidthIs640) {
    TempDir temp;
    SettingsStore store(temp.Path("s.conf"));
    MainSettings s;
    const LoadOutcome outcome = LoadSettings(store, s);
    EXPECT_TRUE(outcome.complete);
    EXPECT_TRUE(outcome.unread.isEmpty());
    EXPECT_EQ(s.Path, "d:\\valve\\hl.exe");
    EXPECT_EQ(s.cdp, "C:\\Program Files\\Cheating-Death\\cdeath.exe");
    EXPECT_EQ(s.Left, 20);
    EXPECT_EQ(s.Top, 100);
    EXPECT_EQ(s.Height, 230);
    EXPECT_EQ(s.range.subT, "92");
    EXPECT_EQ(s.range.compF, "2");
    // The scanner's default range is the load's, whole.
    EXPECT_EQ(s.range, (SweepRange{"10", "0", "0", "92", "2", "50", false}));
    EXPECT_EQ(s.range, SweepRange{});
    EXPECT_EQ(s.Param, "-console -unsecure -noauth -nomaster");
    EXPECT_TRUE(s.Per);
    EXPECT_FALSE(s.Brc);
    EXPECT_EQ(ui::MainWindowWidth(s.columns), 640);
    EXPECT_TRUE(store.Raw().allKeys().isEmpty());  // nothing stored by a load
}

TEST(Settings, SaveThenLoadGivesBackEveryValue) {
    TempDir temp;
    MainSettings saved;
    saved.columns = {100, 90, 80, 70, 60, 50};
    saved.Path = "";
    saved.Path2 = "/games/hl2";
    saved.cdp = "c";
    saved.CDRun = false;
    saved.AutoS = true;
    saved.Left = -5;
    saved.Top = 7;
    saved.Height = 300;
    saved.conf = false;
    saved.range.ip1 = "127";
    saved.range.ip2 = "1";
    saved.range.subF = "50";
    saved.range.subT = "10";
    saved.range.compF = "3";
    saved.range.compT = "4";
    saved.Rus = false;
    saved.Eoc = true;
    saved.Sot = true;
    saved.Per = false;
    saved.Brc = false;
    saved.Param = "-x, -y";
    saved.Param2 = "";
    saved.CD = false;
    DetailsSettings details;
    details.PHeight = 500;
    details.columns = {1, 2, 3, 4};
    {
        SettingsStore store(temp.Path("s.conf"));
        SaveSettings(store, saved, details, {});
    }
    SettingsStore store(temp.Path("s.conf"));
    MainSettings loaded;
    DetailsSettings loadedDetails;
    EXPECT_TRUE(LoadSettings(store, loaded).complete);
    EXPECT_TRUE(LoadDetailsSettings(store, loadedDetails).complete);
    EXPECT_EQ(loaded.columns, saved.columns);
    EXPECT_EQ(loaded.Path, saved.Path);
    EXPECT_EQ(loaded.Path2, saved.Path2);
    EXPECT_EQ(loaded.Left, saved.Left);
    EXPECT_EQ(loaded.range.subF, saved.range.subF);
    EXPECT_EQ(loaded.Param, saved.Param);
    EXPECT_EQ(loaded.Param2, saved.Param2);
    EXPECT_EQ(loaded.CDRun, saved.CDRun);
    EXPECT_EQ(loaded.AutoS, saved.AutoS);
    EXPECT_EQ(loaded.Rus, saved.Rus);
    EXPECT_EQ(loaded.Per, saved.Per);
    EXPECT_EQ(loaded.Brc, saved.Brc);
    EXPECT_EQ(loaded.CD, saved.CD);
    EXPECT_EQ(loadedDetails.PHeight, 500);
    EXPECT_EQ(loadedDetails.columns, details.columns);
    EXPECT_TRUE(loaded == saved);
    EXPECT_TRUE(loadedDetails == details);
    // Every value is stored as text.
    EXPECT_EQ(store.Raw().value("settings/AutoS").toString(), "1");
    EXPECT_EQ(store.Raw().value("settings/0").toString(), "100");
}

// Every value unlike its default and unlike its neighbours, so that a value
// saved or read in the place of another one shows.
// Every setting of the table set to a value of its own, unlike its default and
// unlike the others: texts and numbers by their place in the table, flags
// alternating from `flags`. A setting added to the table is covered at once.
void SetEveryValue(bool flags, MainSettings& main, DetailsSettings& details) {
    bool next = flags;
    int n = 0;
    for (const Setting& setting : SettingsTable()) {
        ++n;
        std::visit(
            [&](auto place) {
                auto& value = place(main, details);
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, bool>) {
                    value = next;
                    next = !next;
                } else if constexpr (std::is_same_v<Value, int>) {
                    value = 300 + n;
                } else if constexpr (std::is_same_v<Value, std::string>) {
                    value = std::to_string(n);  // a part of the sweep range: a number
                } else {
                    value = QStringLiteral("text %1 of %2").arg(n).arg(QLatin1String(setting.name));
                }
            },
            setting.place);
    }
}

TEST(Settings, EveryValueComesBackAsItWasSaved) {
    for (const bool flags : {true, false}) {
        SCOPED_TRACE(flags);
        TempDir temp;
        MainSettings saved;
        DetailsSettings details;
        SetEveryValue(flags, saved, details);
        {
            SettingsStore store(temp.Path("s.conf"));
            SaveSettings(store, saved, details, {});
        }
        SettingsStore store(temp.Path("s.conf"));
        MainSettings loaded;
        DetailsSettings loadedDetails;
        EXPECT_TRUE(LoadSettings(store, loaded).complete);
        EXPECT_TRUE(LoadDetailsSettings(store, loadedDetails).complete);
        EXPECT_TRUE(loaded == saved);
        EXPECT_TRUE(loadedDetails == details);
        // Each flag under its own name.
        for (const Setting& setting : SettingsTable()) {
            if (const auto* flag = std::get_if<SettingPlace<bool>>(&setting.place)) {
                EXPECT_EQ(store.ReadText(setting.name, ""), (*flag)(saved, details) ? "1" : "0")
                    << setting.name;
            }
        }
    }
}

// With nothing stored the details window is 420 high: so its settings start,
// and so a load leaves them whatever they held before.
TEST(Settings, TheDetailsWindowIs420HighWhenNothingIsStored) {
    TempDir temp;
    SettingsStore store(temp.Path("s.conf"));
    EXPECT_EQ(DetailsSettings{}.PHeight, 420);
    DetailsSettings s;
    s.PHeight = 1;
    EXPECT_TRUE(LoadDetailsSettings(store, s).complete);
    EXPECT_EQ(s.PHeight, 420);
    EXPECT_EQ(s.columns, kDetailsDesignWidths);
}

// Every setting is read by exactly one load and written once.
TEST(Settings, EveryNameIsDefinedOnce) {
    QSet<QString> names;
    for (const Setting& s : SettingsTable()) {
        EXPECT_FALSE(names.contains(s.name)) << s.name;
        names.insert(s.name);
    }
    EXPECT_EQ(names.size(), 46);
    TempDir temp;
    SettingsStore store(temp.Path("s.conf"));
    SaveSettings(store, MainSettings{}, DetailsSettings{}, {});
    QStringList stored = store.Raw().allKeys();
    for (QString& key : stored) {
        key.remove(QStringLiteral("settings/"));
    }
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()), names);
}

// A save that does not reach the file tells its caller why, and leaves a line
// on standard error, since the program shows no box for it.
TEST(Settings, ASaveThatCannotBeWrittenIsReported) {
    TempDir temp;
    {
        QFile plain(temp.Path("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString file;
        bool written;
    };
    const Case cases[] = {
        {temp.Path("s.conf"), true},
        {temp.Path("plain/s.conf"), false},  // its folder is a plain file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        SettingsStore store(c.file);
        ::testing::internal::CaptureStderr();
        const std::optional<StoreError> failure =
            SaveSettings(store, MainSettings{}, DetailsSettings{}, {});
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(failure.has_value(), !c.written);
        if (failure) {
            EXPECT_EQ(failure->kind, StoreError::Kind::Access);
            EXPECT_TRUE(failure->reason.startsWith(c.file)) << failure->reason.toStdString();
            EXPECT_EQ(err, "vistral: settings not saved: " + failure->reason.toStdString() + "\n");
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(SettingsStore(c.file).ReadText("Per", {}), QString("1"));
        }
    }
}

TEST(Settings, AnUnreadableValueEndsTheLoadAndWhatFollowsIsNeverWritten) {
    TempDir temp;
    {
        SettingsStore store(temp.Path("s.conf"));
        store.WriteText("Path", "/hl");
        store.WriteText("Top", "77");
        store.WriteText("ip1", "127");
        store.Raw().setValue("settings/Left", QStringList{"1", "2"});
        store.Sync();
    }
    SettingsStore store(temp.Path("s.conf"));
    MainSettings s;
    const LoadOutcome outcome = LoadSettings(store, s);
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(s.Path, "/hl");  // read before the failure
    EXPECT_EQ(s.Top, 368);     // after it: the state from before loading
    EXPECT_EQ(s.range.ip1, "");
    EXPECT_TRUE(outcome.unread.contains("Left"));
    EXPECT_TRUE(outcome.unread.contains("CD"));
    EXPECT_FALSE(outcome.unread.contains("Path"));

    s.Path = "/changed";
    s.Top = 1;
    s.range.ip1 = "10";
    SaveSettings(store, s, DetailsSettings{}, outcome.unread);
    SettingsStore reread(temp.Path("s.conf"));
    EXPECT_EQ(reread.ReadText("Path", ""), QString("/changed"));
    EXPECT_EQ(reread.ReadText("Top", ""), QString("77"));
    EXPECT_EQ(reread.ReadText("ip1", ""), QString("127"));
    EXPECT_FALSE(reread.ReadText("Left", ""));
}

// This thread without the rights by which root reads any file, for the life of
// the value, so that a file's permissions count as they do for a user.
class WithoutRootReading {
  public:
    WithoutRootReading() {
        syscall(SYS_capget, &header_, before_);
        __user_cap_data_struct less[2] = {before_[0], before_[1]};
        less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, less);
    }
    ~WithoutRootReading() { syscall(SYS_capset, &header_, before_); }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct before_[2]{};
};

// What a path is on disk: its bytes (a folder's: the names in it) and when it
// was last written.
struct OnDisk {
    bool folder = false;
    QByteArray bytes;
    timespec modified{};
    bool operator==(const OnDisk& other) const {
        return folder == other.folder && bytes == other.bytes &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

OnDisk Look(const QString& path) {
    OnDisk seen;
    struct stat info {};
    if (stat(path.toLocal8Bit().constData(), &info) != 0) {
        return seen;
    }
    seen.modified = info.st_mtim;
    seen.folder = S_ISDIR(info.st_mode);
    if (seen.folder) {
        seen.bytes = QDir(path).entryList(QDir::AllEntries | QDir::Hidden).join('/').toUtf8();
    } else if (QFile file(path); file.open(QIODevice::ReadOnly)) {
        seen.bytes = file.readAll();
    }
    return seen;
}

// A settings file that could not be read, or is not in the settings format,
// is left as it was by a run and its close, which say why it was not saved;
// QSettings would write back only what it parsed.
TEST(Settings, AFileThatCouldNotBeReadIsLeftAsItWas) {
    enum class Made { File, Folder, UnreadableFile };
    struct Shape {
        const char* name;
        Made made;
        QByteArray bytes;
        StoreError::Kind reported;
    };
    const Shape shapes[] = {
        {"a section without its closing bracket", Made::File,
         "[settings]\nip1=127\nPath=/hl\n[broken\nTop=77\n", StoreError::Kind::Format},
        {"a line with no key before the last keys", Made::File,
         "[settings]\nip1=127\nno key here\nPath=/hl\n", StoreError::Kind::Format},
        {"a line with no key after the last keys", Made::File,
         "[settings]\nip1=127\nPath=/hl\n\x01\x02 trailing bytes", StoreError::Kind::Format},
        // Parsed only when the whole file is, as a write does.
        {"a line with no key in another section", Made::File,
         "[settings]\nip1=127\n[other]\nno key here\n", StoreError::Kind::Format},
        {"a folder", Made::Folder, "", StoreError::Kind::Access},
        {"a file no one may read", Made::UnreadableFile, "[settings]\nip1=127\n",
         StoreError::Kind::Access},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempDir temp;
        const QString path = temp.Path("settings.conf");
        if (shape.made == Made::Folder) {
            ASSERT_TRUE(QDir(temp.Path("")).mkpath("settings.conf/inside"));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(shape.bytes), shape.bytes.size());
        }
        if (shape.made == Made::UnreadableFile) {
            ASSERT_TRUE(QFile(path).setPermissions({}));
        }
        const OnDisk before = Look(path);
        std::optional<StoreError> failure;
        std::string err;
        {
            WithoutRootReading asAUser;
            auto store = std::make_unique<SettingsStore>(path);
            RecordingPrompts prompts;
            MainEnvironment env;
            env.store = store.get();
            env.prompts = &prompts;
            env.watchListPath = temp.Path("servers.scn");
            env.echo = QueryEngine::Echo::Never;
            auto application = std::make_unique<Application>(env);
            application->LoadDetailsSettings();
            // What the main window's close does, then what the program's end frees.
            ::testing::internal::CaptureStderr();
            failure = application->SaveSettings(application->Settings());
            err = ::testing::internal::GetCapturedStderr();
            application->Close();
            application.reset();
            QCoreApplication::processEvents();
            store.reset();
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind, shape.reported);
        EXPECT_EQ(err, "vistral: settings not saved: " + failure->reason.toStdString() + "\n");
        const OnDisk after = Look(path);
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_TRUE(after == before);
    }
}

// A file that was fine when read and broken since is not written over either.
TEST(Settings, AFileBrokenDuringTheRunIsLeftAsItWas) {
    TempDir temp;
    const QString path = temp.Path("s.conf");
    SettingsStore store(path);
    store.WriteText("Path", "/hl");
    ASSERT_FALSE(store.Sync());
    const QByteArray broken = "[settings]\nPath=/edited by hand\n[broken\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
    }
    store.WriteText("Path", "/changed");
    ::testing::internal::CaptureStderr();
    const std::optional<StoreError> failure = store.Sync();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, StoreError::Kind::Format);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
}

}  // namespace
}  // namespace vistral::app
