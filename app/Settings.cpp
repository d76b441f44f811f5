#include "app/Settings.h"

#include <functional>
#include <vector>

namespace vistral::app {
namespace {

// One read in its place in the order; false when the value could not be read.
struct Read {
    QString name;
    std::function<bool()> read;
};

template <typename T>
bool Assign(std::optional<T> value, T& field) {
    if (!value) {
        return false;
    }
    field = *value;
    return true;
}

LoadOutcome RunReads(const std::vector<Read>& reads) {
    LoadOutcome outcome;
    for (const Read& r : reads) {
        if (!outcome.complete || !r.read()) {
            outcome.complete = false;
            outcome.unread.insert(r.name);
        }
    }
    return outcome;
}

}  // namespace

LoadOutcome LoadSettings(SettingsStore& store, MainSettings& s) {
    std::vector<Read> reads;
    const auto text = [&](const char* name, QString& field, const char* fallback) {
        reads.push_back({name, [&store, &field, name, fallback] {
                             return Assign(store.ReadText(name, QString::fromUtf8(fallback)),
                                           field);
                         }});
    };
    const auto integer = [&](const QString& name, int& field, int fallback) {
        reads.push_back({name, [&store, &field, name, fallback] {
                             return Assign(store.ReadInteger(name, fallback), field);
                         }});
    };
    const auto boolean = [&](const char* name, bool& field, bool fallback) {
        reads.push_back({name, [&store, &field, name, fallback] {
                             return Assign(store.ReadBool(name, fallback), field);
                         }});
    };
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        integer(QString::number(i), s.columns[i], s.columns[i]);
    }
    text("Path", s.Path, "d:\\valve\\hl.exe");
    text("Path2", s.Path2, "d:\\hl2\\hl2.exe");
    text("cdp", s.cdp, "C:\\Program Files\\Cheating-Death\\cdeath.exe");
    boolean("CDRun", s.CDRun, true);
    boolean("AutoS", s.AutoS, false);
    integer("Left", s.Left, 20);
    integer("Top", s.Top, 100);
    integer("Height", s.Height, 230);
    boolean("conf", s.conf, true);
    text("ip1", s.ip1, "10");
    text("ip2", s.ip2, "0");
    text("subF", s.subF, "0");
    text("subT", s.subT, "92");
    text("compF", s.compF, "2");
    text("compT", s.compT, "50");
    boolean("Rus", s.Rus, true);
    boolean("Eoc", s.Eoc, false);
    boolean("Sot", s.Sot, false);
    boolean("Per", s.Per, true);
    boolean("Brc", s.Brc, false);
    text("Param", s.Param, "-console -unsecure -noauth -nomaster");
    text("Param2", s.Param2, "-console -steam");
    boolean("CD", s.CD, true);
    return RunReads(reads);
}

LoadOutcome LoadDetailsSettings(SettingsStore& store, DetailsSettings& s) {
    std::vector<Read> reads;
    reads.push_back(
        {"PHeight", [&] { return Assign(store.ReadInteger("PHeight", 420), s.PHeight); }});
    for (std::size_t c = 0; c < s.columns.size(); ++c) {
        const QString name = QString::number(6 + c);
        reads.push_back({name, [&store, &s, c, name] {
                             return Assign(store.ReadInteger(name, s.columns[c]), s.columns[c]);
                         }});
    }
    return RunReads(reads);
}

void SaveSettings(SettingsStore& store, const MainSettings& m, const DetailsSettings& d,
                  const QSet<QString>& unread) {
    const auto text = [&](const QString& name, const QString& value) {
        if (!unread.contains(name)) {
            store.WriteText(name, value);
        }
    };
    const auto integer = [&](const QString& name, int value) {
        text(name, QString::number(value));
    };
    const auto boolean = [&](const QString& name, bool value) { integer(name, value ? 1 : 0); };
    for (std::size_t i = 0; i < m.columns.size(); ++i) {
        integer(QString::number(i), m.columns[i]);
    }
    for (std::size_t c = 0; c < d.columns.size(); ++c) {
        integer(QString::number(6 + c), d.columns[c]);
    }
    text("Path", m.Path);
    text("Path2", m.Path2);
    text("cdp", m.cdp);
    boolean("CDRun", m.CDRun);
    boolean("AutoS", m.AutoS);
    text("Param", m.Param);
    text("Param2", m.Param2);
    integer("Left", m.Left);
    integer("Top", m.Top);
    integer("Height", m.Height);
    integer("PHeight", d.PHeight);
    boolean("conf", m.conf);
    text("ip1", m.ip1);
    text("ip2", m.ip2);
    text("subF", m.subF);
    text("subT", m.subT);
    text("compF", m.compF);
    text("compT", m.compT);
    boolean("Rus", m.Rus);
    boolean("Eoc", m.Eoc);
    boolean("CD", m.CD);
    boolean("Sot", m.Sot);
    boolean("Per", m.Per);
    boolean("Brc", m.Brc);
    store.Sync();
}

}  // namespace vistral::app
