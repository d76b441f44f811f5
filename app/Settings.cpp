/*
 * Loads, lists and saves the program's settings from one table built at compile time. Each entry
 * pairs a stored name with a function that finds its value in MainSettings or DetailsSettings, a
 * fallback and a place in the save. Load walks the table in its own order and reads the entries of
 * one part; SaveSettings sorts the entries of both parts by `written`, turns the values into text
 * and syncs the store. The names a load could not read come back in its outcome, and passing them
 * to SaveSettings keeps their stored values from being overwritten.
 */
#include "app/Settings.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/GridColumns.h"
#include "ui/SettHL.h"
#include "ui/setthl2.h"

namespace vistral::app {
namespace {

// Takes a pointer to a data member apart to get the class it belongs to. The primary template has
// no body, so any other type fails to compile.
template <typename>
struct MemberOf;
template <typename Class, typename T>
struct MemberOf<T Class::*> {
    using Owner = Class;
};

// Every instance takes both structs, whichever one holds the member, so that accessors to either
// fit the same table; the other argument is ignored.
template <auto Member>
auto& ValueOf(MainSettings& main, DetailsSettings& details) {
    if constexpr (std::is_same_v<typename MemberOf<decltype(Member)>::Owner, MainSettings>) {
        return main.*Member;
    } else {
        return details.*Member;
    }
}

// Derived from the member itself, so a setting's part cannot disagree with the struct its value
// lives in.
template <auto Member>
constexpr SettingsPart PartOf() {
    return std::is_same_v<typename MemberOf<decltype(Member)>::Owner, MainSettings>
               ? SettingsPart::Main
               : SettingsPart::Details;
}

// The grid columns' widths come first in the save, in the columns' order;
// every other setting is numbered by its place after them, so that a new
// column takes its place without renumbering the rest.
constexpr int AfterColumns(int place) {
    // With 7 visible columns, for example, place 5 would be written 12th.
    return ui::kVisibleColumns + place;
}

template <auto Member>
constexpr Setting Text(const char* name, const char* fallback, int after) {
    return {name, PartOf<Member>(), &ValueOf<Member>, fallback, AfterColumns(after)};
}

// The type of `fallback` decides which alternative the entry holds. FallbackOf fetches it by the
// type of the setting's value, and std::get throws if the two differ, so an int member belongs
// here and a bool member in Flag.
template <auto Member>
constexpr Setting Integer(const char* name, int fallback, int after) {
    return {name, PartOf<Member>(), &ValueOf<Member>, fallback, AfterColumns(after)};
}

template <auto Member>
constexpr Setting Flag(const char* name, bool fallback, int after) {
    return {name, PartOf<Member>(), &ValueOf<Member>, fallback, AfterColumns(after)};
}

// The range is a struct inside MainSettings, so its parts need a second step that ValueOf does not
// make.
template <std::string SweepRange::*Part>
std::string& RangePart(MainSettings& main, DetailsSettings&) {
    return main.range.*Part;
}

// A part of the sweep range, with the default range's part as its default.
template <std::string SweepRange::*Part>
constexpr Setting RangeText(const char* name, int after) {
    return {name, SettingsPart::Main, &RangePart<Part>, Part, AfterColumns(after)};
}

// The range's one bool in the table; RangePart reaches only its strings.
bool& EverySubnet(MainSettings& main, DetailsSettings&) {
    return main.range.everySubnet;
}

template <std::size_t I>
int& MainColumn(MainSettings& main, DetailsSettings&) {
    return main.columns[I];
}

template <std::size_t I>
int& DetailsColumn(MainSettings&, DetailsSettings& details) {
    return details.columns[I];
}

// The grid columns' widths, each under its column's name, read and written
// first. A column keeps the width it had when the store holds none.
template <std::size_t... I>
constexpr auto GridColumnWidths(std::index_sequence<I...>) {
    // Column 0 is written at 1 and the last one at kVisibleColumns, right before place 1 of the
    // other settings.
    return std::array{Setting{ui::kColumnTable[I].widthKey, SettingsPart::Main, &MainColumn<I>,
                              std::monostate{}, static_cast<int>(I) + 1}...};
}

template <std::size_t I>
constexpr Setting DetailsWidth(const char* name, int after) {
    return {name, SettingsPart::Details, &DetailsColumn<I>, std::monostate{}, AfterColumns(after)};
}

template <std::size_t N, std::size_t K>
constexpr std::array<Setting, N + K> Joined(const std::array<Setting, N>& first,
                                            const std::array<Setting, K>& then) {
    // Both arrays are expanded into a single initializer, so Setting needs no default constructor.
    return [&]<std::size_t... I, std::size_t... J>(std::index_sequence<I...>,
                                                   std::index_sequence<J...>) {
        return std::array<Setting, N + K>{first[I]..., then[J]...};
    }
    (std::make_index_sequence<N>(), std::make_index_sequence<K>());
}

using M = MainSettings;
using D = DetailsSettings;

// Every setting but the grid columns' widths, each numbered by its place in
// the save after them. The defaults here are the load's, not the window's
// design values: a first start places the window at 20,100 and sweeps the
// default SweepRange.
constexpr std::array kSettingsAfterColumns{
    Text<&M::Path>("Path", "d:\\valve\\hl.exe", 5),
    Text<&M::Path2>("Path2", "d:\\hl2\\hl2.exe", 6),
    Text<&M::cdp>("cdp", "C:\\Program Files\\Cheating-Death\\cdeath.exe", 7),
    Flag<&M::CDRun>("CDRun", true, 8),
    Flag<&M::AutoS>("AutoS", false, 9),
    Integer<&M::Left>("Left", 20, 12),
    Integer<&M::Top>("Top", 100, 13),
    Integer<&M::Height>("Height", 230, 14),
    Flag<&M::conf>("conf", true, 16),
    RangeText<&SweepRange::ip1>("ip1", 17),
    RangeText<&SweepRange::ip2>("ip2", 18),
    RangeText<&SweepRange::subF>("subF", 19),
    RangeText<&SweepRange::subT>("subT", 20),
    RangeText<&SweepRange::compF>("compF", 21),
    RangeText<&SweepRange::compT>("compT", 22),
    Flag<&M::Rus>("Rus", true, 23),
    Flag<&M::Eoc>("Eoc", false, 24),
    Flag<&M::Sot>("Sot", false, 26),
    Flag<&M::Per>("Per", true, 27),
    Flag<&M::Brc>("Brc", false, 28),
    Text<&M::Param>("Param", ui::TSetth::kDefaultParameters, 10),
    Text<&M::Param2>("Param2", ui::TSetth2::kDefaultParameters, 11),
    Flag<&M::CD>("CD", true, 25),
    Integer<&D::PHeight>("PHeight", ui::Tplrs::kDefaultHeight, 15),
    DetailsWidth<0>("6", 1),
    DetailsWidth<1>("7", 2),
    DetailsWidth<2>("8", 3),
    DetailsWidth<3>("9", 4),
    Flag<&M::Steam>("Steam", false, 29),
    Flag<&M::Steam2>("Steam2", false, 30),
    Text<&M::SteamPath>("SteamPath", "", 31),
    Text<&M::SteamPath2>("SteamPath2", "", 32),
    Flag<&M::HideEmpty>("HideEmpty", false, 33),
    Flag<&M::HideFull>("HideFull", false, 34),
    Flag<&M::HidePassword>("HidePassword", false, 35),
    Flag<&M::NewsSound>("NewsSound", false, 36),
    Flag<&M::FriendNews>("FriendNews", false, 37),
    Flag<&M::CountBots>("CountBots", false, 38),
    Flag<&M::Chart>("Chart", false, 39),
    Setting{"EverySub", SettingsPart::Main, &EverySubnet, false, AfterColumns(40)},
};

// In the order the loads read them: the grid columns' widths first.
constexpr auto kSettings = Joined(GridColumnWidths(std::make_index_sequence<ui::kVisibleColumns>()),
                                  kSettingsAfterColumns);

// Every setting has a place of its own in the save.
constexpr bool WriteOrderIsWhole() {
    // One slot more than there are settings, as places count from 1 and slot 0 stays unused. N
    // settings with places from 1 to N and none taken twice can leave no gap.
    std::array<bool, kSettings.size() + 1> taken{};
    for (const Setting& s : kSettings) {
        if (s.written < 1 || s.written > static_cast<int>(kSettings.size()) || taken[s.written]) {
            return false;
        }
        taken[s.written] = true;
    }
    return true;
}
// Places 1 to 40 after the columns are in use, so one more setting added at the end takes 41. A
// repeated or skipped place stops the build.
static_assert(WriteOrderIsWhole());

template <typename T>
T FallbackOf(const Setting& s, const T& before) {
    // An entry without a default, such as a column width, falls back to what the struct already
    // holds.
    if (std::holds_alternative<std::monostate>(s.fallback)) {
        return before;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        // The std::string settings are the sweep range's parts, whose fallback is a member pointer
        // looked up in a default SweepRange; the QString ones carry their default as text.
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
            // The accessor's return type gives T, which picks both the fallback and the store's
            // read call.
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
            // After a failed read the value stays as it was before the load.
            if (read) {
                value = *read;
            }
            return read.has_value();
        },
        s.place);
}

QString StoredText(const Setting& s, MainSettings& main, DetailsSettings& details) {
    // Each branch yields a QString, since std::visit needs one return type. A flag is stored as 1
    // or 0.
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
        // The first failure ends the reading: later entries of the part are listed as unread
        // without being tried. In the details part, a failure at "6" leaves "7", "8" and "9"
        // unread too, while PHeight, which comes before them, keeps its loaded value.
        if (!outcome.complete || !Read(store, s, main, details)) {
            outcome.complete = false;
            outcome.unread.insert(QLatin1String(s.name));
        }
    }
    return outcome;
}

}  // namespace

std::span<const Setting> SettingsTable() {
    // The table has static storage, so the span stays valid. It is in load order, not in save
    // order.
    return kSettings;
}

LoadOutcome LoadSettings(SettingsStore& store, MainSettings& settings) {
    // Only fills the accessors' second parameter: Load skips the entries of the other part, so
    // nothing is read into it.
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
    // Copies, because the accessors in the table take references they could write through, while
    // the arguments are const.
    MainSettings m = main;
    DetailsSettings d = details;
    std::vector<const Setting*> order;
    for (const Setting& s : kSettings) {
        order.push_back(&s);
    }
    // The save order differs from the table's: PHeight stands after CD there but is written
    // between Height (14) and conf (16). Sorting pointers leaves the constant table as it is, and
    // no two places are equal, so the order is fully determined.
    std::sort(order.begin(), order.end(),
              [](const Setting* a, const Setting* b) { return a->written < b->written; });
    for (const Setting* s : order) {
        const QString name = QLatin1String(s->name);
        // Writing an unread setting would replace its stored value with whatever the struct held
        // instead. Both parts are saved here, so the set has to cover the failures of both loads.
        if (!unread.contains(name)) {
            store.WriteText(name, StoredText(*s, m, d));
        }
    }
    return store.Sync();
}

}  // namespace vistral::app
