#include "app/SettingsStore.h"

#include <cstdio>

namespace vistral::app {
namespace {

const QString kGroup = QStringLiteral("settings");

}  // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Vistral"),
                                            QStringLiteral("settings"))) {}

SettingsStore::SettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

std::optional<QString> SettingsStore::ReadText(const QString& name, const QString& fallback) {
    const QString key = kGroup + QLatin1Char('/') + name;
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
    settings_->setValue(kGroup + QLatin1Char('/') + name, value);
}

void SettingsStore::WriteInteger(const QString& name, int value) {
    WriteText(name, QString::number(value));
}

void SettingsStore::WriteBool(const QString& name, bool value) {
    WriteText(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<StoreError> SettingsStore::Sync() {
    settings_->sync();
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
