#pragma once
// Remembered passwords: kept by the desktop's secret service, one a server and
// purpose, never in the settings file. Where no secret service answers they
// are kept in memory for the run only, and the prompt says so once.

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>

namespace vistral::app {

// The desktop's secret service as the vault uses it: one secret a key, each
// call done when it returns.
class SecretStore {
  public:
    enum class Outcome {
        Done,
        NotFound,     // nothing under that key
        Unavailable,  // no service answered, or it refused
    };
    virtual ~SecretStore() = default;
    virtual Outcome Read(const QString& key, QString& secret) = 0;
    virtual Outcome Write(const QString& key, const QString& secret) = 0;
    virtual Outcome Remove(const QString& key) = 0;
};

// What a password is for; a server may have one of each: the game's join
// password and the remote console's.
enum class PasswordPurpose { Join, Console };

// The key a password is kept under: its purpose and the server,
// "join/host:port" or "rcon/host:port".
QString PasswordKey(PasswordPurpose purpose, const QString& server);

// What the prompt starts with.
struct PasswordOffer {
    QString password;         // filled in
    bool remembered = false;  // the tick starts on
    bool sayRunOnly = false;  // say that passwords live for this run only
    bool operator==(const PasswordOffer&) const = default;
};

// What "Forget passwords" did.
struct ForgetOutcome {
    int forgotten = 0;            // passwords removed, from the service and from memory
    bool serviceReached = false;  // the secret service answered
};

class PasswordVault {
  public:
    // The secret service must outlive the vault; none: passwords are kept
    // for the run only.
    explicit PasswordVault(SecretStore* store);

    // The prompt for a server: its remembered password, filled in with the
    // tick on, or an empty box with the tick off. Where no service answers,
    // the first prompt of the run says that passwords live for the run only.
    PasswordOffer Offer(PasswordPurpose purpose, const QString& server);

    // The user's OK: the password is kept when ticked; unticked, one
    // remembered for that server is forgotten.
    void Confirmed(PasswordPurpose purpose, const QString& server, const QString& password,
                   bool remember);

    // Removes every password this program stored (those listed in its index
    // in the secret service) and those kept for this run.
    ForgetOutcome ForgetAll();

    // No secret service answered: passwords are kept for this run only.
    bool RunOnly() const { return store_ == nullptr || unavailable_; }

  private:
    QStringList ReadIndex();
    bool WriteIndex(const QStringList& keys);
    void Keep(const QString& key, const QString& password);
    void Forget(const QString& key);
    void Fail() { unavailable_ = true; }

    SecretStore* store_;
    bool unavailable_ = false;
    bool toldRunOnly_ = false;
    std::map<QString, QString> runOnly_;  // key → password, while no service answers
    std::set<QString> stored_;            // keys known to be in the service
};

}  // namespace vistral::app
