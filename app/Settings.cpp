#include "app/Settings.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

#include "ui/SettHL.h"
#include "ui/setthl2.h"

namespace vistral::app {
namespace {

template <typename>
struct MemberOf;
template <typename Class, typename T>
struct MemberOf<T Class::*> {
    using Owner = Class;
};

template <auto Member>
auto& ValueOf(MainSettings& main, DetailsSettings& details) {
    if constexpr (std::is_same_v<typename MemberOf<decltype(Member)>::Owner, MainSettings>) {
        return main.*Member;
    } else {
        return details.*Member;
    }
}

template <auto Member>
constexpr SettingsPart PartOf() {
    return std::is_same_v<typename MemberOf<decltype(Member)>::Owner, MainSettings>
               ? SettingsPart::Main
               : SettingsPart::Details;
}

template <auto Member>
constexpr Setting Text(const char* name, const char* fallback, int written) {
    return {name, PartOf<Member>(), &ValueOf<Member>, fallback, written};
}

template <auto Member>
constexpr Setting Integer(const char* name, int fallback, int written) {
    return {name, PartOf<Member>(), &ValueOf<Member>, fallback, written};
}

template <auto Member>
constexpr Setting Flag(const char* name, bool fallback, int written) {
    return {name, PartOf<Member>(), &ValueOf<Member>, fallback, written};
}

template <std::string SweepRange::*Part>
std::string& RangePart(MainSettings& main, DetailsSettings&) {
    return main.range.*Part;
}

// A part of the sweep range, with the default range's part as its default.
template <std::string SweepRange::*Part>
constexpr Setting RangeText(const char* name, int written) {
    return {name, SettingsPart::Main, &RangePart<Part>, Part, written};
}

template <std::size_t I>
int& MainColumn(MainSettings& main, DetailsSettings&) {
    return main.columns[I];
}

template <std::size_t I>
int& DetailsColumn(MainSettings&, DetailsSettings& details) {
    return details.columns[I];
}

// A column keeps the width it had when the store holds none.
template <std::size_t I>
constexpr Setting Column(const char* name, int written) {
    return {name, SettingsPart::Main, &MainColumn<I>, std::monostate{}, written};
}

template <std::size_t I>
constexpr Setting DetailsWidth(const char* name, int written) {
    return {name, SettingsPart::Details, &DetailsColumn<I>, std::monostate{}, written};
}

using M = MainSettings;
using D = DetailsSettings;

// The defaults here are the load's, not the window's design values: a first
// start places the window at 20,100 and sweeps the default SweepRange.
constexpr std::array kSettings{
    Column<0>("0", 1),
    Column<1>("1", 2),
    Column<2>("2", 3),
    Column<3>("3", 4),
    Column<4>("4", 5),
    Column<5>("5", 6),
    Text<&M::Path>("Path", "d:\\valve\\hl.exe", 11),
    Text<&M::Path2>("Path2", "d:\\hl2\\hl2.exe", 12),
    Text<&M::cdp>("cdp", "C:\\Program Files\\Cheating-Death\\cdeath.exe", 13),
    Flag<&M::CDRun>("CDRun", true, 14),
    Flag<&M::AutoS>("AutoS", false, 15),
    Integer<&M::Left>("Left", 20, 18),
    Integer<&M::Top>("Top", 100, 19),
    Integer<&M::Height>("Height", 230, 20),
    Flag<&M::conf>("conf", true, 22),
    RangeText<&SweepRange::ip1>("ip1", 23),
    RangeText<&SweepRange::ip2>("ip2", 24),
    RangeText<&SweepRange::subF>("subF", 25),
    RangeText<&SweepRange::subT>("subT", 26),
    RangeText<&SweepRange::compF>("compF", 27),
    RangeText<&SweepRange::compT>("compT", 28),
    Flag<&M::Rus>("Rus", true, 29),
    Flag<&M::Eoc>("Eoc", false, 30),
    Flag<&M::Sot>("Sot", false, 32),
    Flag<&M::Per>("Per", true, 33),
    Flag<&M::Brc>("Brc", false, 34),
    Text<&M::Param>("Param", ui::TSetth::kDefaultParameters, 16),
    Text<&M::Param2>("Param2", ui::TSetth2::kDefaultParameters, 17),
    Flag<&M::CD>("CD", true, 31),
    Integer<&D::PHeight>("PHeight", ui::Tplrs::kDefaultHeight, 21),
    DetailsWidth<0>("6", 7),
    DetailsWidth<1>("7", 8),
    DetailsWidth<2>("8", 9),
    DetailsWidth<3>("9", 10),
    Flag<&M::Steam>("Steam", false, 35),
    Flag<&M::Steam2>("Steam2", false, 36),
    Text<&M::SteamPath>("SteamPath", "", 37),
    Text<&M::SteamPath2>("SteamPath2", "", 38),
    Flag<&M::HideEmpty>("HideEmpty", false, 39),
    Flag<&M::HideFull>("HideFull", false, 40),
    Flag<&M::HidePassword>("HidePassword", false, 41),
    Flag<&M::NewsSound>("NewsSound", false, 42),
    Flag<&M::FriendNews>("FriendNews", false, 43),
    Flag<&M::CountBots>("CountBots", false, 44),
    Flag<&M::Chart>("Chart", false, 45),
};

// Every setting has a place of its own in the save.
constexpr bool WriteOrderIsWhole() {
    std::array<bool, kSettings.size() + 1> taken{};
    for (const Setting& s : kSettings) {
        if (s.written < 1 || s.written > static_cast<int>(kSettings.size()) || taken[s.written]) {
            return false;
        }
        taken[s.written] = true;
    }
    return true;
}
static_assert(WriteOrderIsWhole());

template <typename T>
T FallbackOf(const Setting& s, const T& before) {
    if (std::holds_alternative<std::monostate>(s.fallback)) {
        return before;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        return SweepRange{}.*std::get<std::string SweepRange::*>(s.fallback);
    } else if constexpr (std::is_same_v<T, QString>) {
        return QString::fromUtf8(std::get<const char*>(s.fallback));
    } else {
        return std::get<T>(s.fallback);
    }
}

// False when the stored value could not be read.
bool Read(SettingsStore& store, const Setting& s, MainSettings& main, DetailsSettings& details) {
    const QString name = QLatin1String(s.name);
    return std::visit(
        [&](auto place) {
            auto& value = place(main, details);
            using T = std::remove_reference_t<decltype(value)>;
            const T fallback = FallbackOf(s, value);
            std::optional<T> read;
            if constexpr (std::is_same_v<T, QString>) {
                read = store.ReadText(name, fallback);
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (const auto text = store.ReadText(name, QString::fromStdString(fallback))) {
                    read = text->toStdString();
                }
            } else if constexpr (std::is_same_v<T, int>) {
                read = store.ReadInteger(name, fallback);
            } else {
                read = store.ReadBool(name, fallback);
            }
            if (read) {
                value = *read;
            }
            return read.has_value();
        },
        s.place);
}

QString StoredText(const Setting& s, MainSettings& main, DetailsSettings& details) {
    return std::visit(
        [&](auto place) {
            const auto& value = place(main, details);
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>) {
                return value;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return QString::fromStdString(value);
            } else if constexpr (std::is_same_v<T, int>) {
                return QString::number(value);
            } else {
                return QString::number(value ? 1 : 0);
            }
        },
        s.place);
}

LoadOutcome Load(SettingsStore& store, SettingsPart part, MainSettings& main,
                 DetailsSettings& details) {
    LoadOutcome outcome;
    for (const Setting& s : kSettings) {
        if (s.part != part) {
            continue;
        }
        if (!outcome.complete || !Read(store, s, main, details)) {
            outcome.complete = false;
            outcome.unread.insert(QLatin1String(s.name));
        }
    }
    return outcome;
}

}  // namespace

std::span<const Setting> SettingsTable() {
    return kSettings;
}

LoadOutcome LoadSettings(SettingsStore& store, MainSettings& settings) {
    DetailsSettings unused;
    return Load(store, SettingsPart::Main, settings, unused);
}

LoadOutcome LoadDetailsSettings(SettingsStore& store, DetailsSettings& settings) {
    MainSettings unused;
    return Load(store, SettingsPart::Details, unused, settings);
}

std::optional<StoreError> SaveSettings(SettingsStore& store, const MainSettings& main,
                                       const DetailsSettings& details,
                                       const QSet<QString>& unread) {
    MainSettings m = main;
    DetailsSettings d = details;
    std::vector<const Setting*> order;
    for (const Setting& s : kSettings) {
        order.push_back(&s);
    }
    std::sort(order.begin(), order.end(),
              [](const Setting* a, const Setting* b) { return a->written < b->written; });
    for (const Setting* s : order) {
        const QString name = QLatin1String(s->name);
        if (!unread.contains(name)) {
            store.WriteText(name, StoredText(*s, m, d));
        }
    }
    return store.Sync();
}

}  // namespace vistral::app
