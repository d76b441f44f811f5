/*
 * Loads and saves the friends list as one text, whose format is left to ParseFriends and
 * FriendsText.
 */
#include "app/FriendsFile.h"

#include <QFile>
#include <QSaveFile>

namespace vistral::app {
namespace {

// Far more than kMostFriends lines of kLongestFriendName bytes.
constexpr qint64 kLargestFile = 256 * 1024;

}  // namespace

std::vector<Friend> ReadFriends(const QString& path, QString* error) {
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return {};
    }
    // Reading stops at the limit, so an oversized file costs no more memory than that.
    const QByteArray text = file.read(kLargestFile);
    return ParseFriends(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

QString WriteFriends(const QString& path, const std::vector<Friend>& friends) {
    QSaveFile file(path);
    const std::string text = FriendsText(friends);
    // The steps stop at the first failure. Only commit replaces the file at the path, so a failed
    // open or a short write leaves the earlier list in place.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return file.errorString();
    }
    return {};
}

}  // namespace vistral::app
