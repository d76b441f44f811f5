#pragma once
// The settings store: every value a text in the group "settings" of the user's
// settings file (on Linux Vistral/settings.conf in the user's config folder).
// Integers are decimal texts and booleans "1" or "0". A value that is not text
// (a list or a typed value another tool wrote) cannot be read: reading it fails.
// A file that could not be read, or is not in the settings format, is never
// written in that run: QSettings would write back only what it could parse.

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vistral::app {

// Why the settings file was not written.
struct StoreError {
    enum class Kind {
        Access,  // the file or its folder could not be written
        Format,  // the file holds what is no settings file, so it is left alone
    };
    Kind kind = Kind::Access;
    QString reason;  // the file and what went wrong, for a person to read
};

class SettingsStore {
  public:
    SettingsStore();                                 // the user's store
    explicit SettingsStore(const QString& iniFile);  // a given file, for tests

    // Each read gives the default for an absent value and nothing when the
    // stored value is not text. A value written and not yet synced is read too.
    std::optional<QString> ReadText(const QString& name, const QString& fallback);
    // Text that is not a whole number (empty text too) gives the default.
    std::optional<int> ReadInteger(const QString& name, int fallback);
    // An integer with default 1 or 0; any number but 0 is true.
    std::optional<bool> ReadBool(const QString& name, bool fallback);

    void WriteText(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);

    // Writes what was set to the file. Nothing when it was written; otherwise
    // why not, also left on standard error, since the program shows no box
    // for a settings write. When the file could not be read, or is not in the
    // settings format, it is left as it is, byte for byte.
    std::optional<StoreError> Sync();
    QSettings& Raw() { return *settings_; }

  private:
    std::unique_ptr<QSettings> settings_;
    // What was written since the last sync, in order: QSettings is given it
    // only once the file is known to be readable, since from then on it would
    // write it on its own, also when the file is not.
    std::vector<std::pair<QString, QString>> unsynced_;
};

}  // namespace vistral::app
