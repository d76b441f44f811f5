#include "app/SettingsStore.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cstdio>

namespace vistral::app {
namespace {

const QString kGroup = QStringLiteral("settings");

using Entries = std::vector<std::pair<QString, QString>>;

Entries::iterator Find(Entries& entries, const QString& key) {
    return std::find_if(entries.begin(), entries.end(),
                        [&key](const auto& entry) { return entry.first == key; });
}

}  // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Vistral"),
                                            QStringLiteral("settings"))) {}

SettingsStore::SettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

std::optional<QString> SettingsStore::ReadText(const QString& name, const QString& fallback) {
    const QString key = kGroup + QLatin1Char('/') + name;
    if (const auto written = Find(unsynced_, key); written != unsynced_.end()) {
        return written->second;
    }
    if (!settings_->contains(key)) {
        return fallback;
    }
    const QVariant value = settings_->value(key);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<int> SettingsStore::ReadInteger(const QString& name, int fallback) {
    const auto text = ReadText(name, QString::number(fallback));
    if (!text) {
        return std::nullopt;
    }
    bool whole = false;
    const int value = text->trimmed().toInt(&whole);
    return whole ? value : fallback;
}

std::optional<bool> SettingsStore::ReadBool(const QString& name, bool fallback) {
    const auto value = ReadInteger(name, fallback ? 1 : 0);
    if (!value) {
        return std::nullopt;
    }
    return *value != 0;
}

void SettingsStore::WriteText(const QString& name, const QString& value) {
    const QString key = kGroup + QLatin1Char('/') + name;
    if (const auto written = Find(unsynced_, key); written != unsynced_.end()) {
        written->second = value;  // as QSettings does: the value changes, not its place
    } else {
        unsynced_.emplace_back(key, value);
    }
}

void SettingsStore::WriteInteger(const QString& name, int value) {
    WriteText(name, QString::number(value));
}

void SettingsStore::WriteBool(const QString& name, bool value) {
    WriteText(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<StoreError> SettingsStore::Sync() {
    // QSettings keeps the first error it met, and writes back what it could
    // parse even then: once there is one, it is given nothing to write.
    if (settings_->status() == QSettings::NoError) {
        // Nothing is given yet, so this only reads the file again if it changed
        // on disk; every section is parsed, where a malformed line shows.
        settings_->sync();
        settings_->allKeys();
    }
    if (settings_->status() == QSettings::NoError) {
        for (const auto& [key, value] : unsynced_) {
            settings_->setValue(key, value);
        }
        unsynced_.clear();
        settings_->sync();
        // A write that failed would otherwise be tried again from the event loop.
        QCoreApplication::removePostedEvents(settings_.get(), QEvent::UpdateRequest);
    }
    const QSettings::Status status = settings_->status();
    if (status == QSettings::NoError) {
        return std::nullopt;
    }
    const QString file = settings_->fileName();
    const StoreError failure =
        status == QSettings::FormatError
            ? StoreError{StoreError::Kind::Format,
                         file + QStringLiteral(": not in the settings format")}
            : StoreError{StoreError::Kind::Access, file + QStringLiteral(": cannot be written")};
    std::fprintf(stderr, "vistral: settings not saved: %s\n", qPrintable(failure.reason));
    return failure;
}

}  // namespace vistral::app
