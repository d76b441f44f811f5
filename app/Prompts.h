#pragma once
// Every message box, input box and file dialog goes through this interface, so
// tests can answer them. QtPrompts shows the real ones.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

namespace vistral::app {

// The password prompt with a tick under its box, as the join asks it.
struct PasswordAsk {
    QString caption, label;
    QString password;  // what the box starts with
    QString tick;      // the tick's text
    bool ticked = false;
    QString note;  // a line under the tick; none when empty
};
struct PasswordAnswer {
    QString password;
    bool ticked = false;
};

class Prompts {
  public:
    virtual ~Prompts() = default;
    virtual void Error(const QString& text) = 0;    // error, OK
    virtual void Warning(const QString& text) = 0;  // warning, OK
    virtual bool Confirm(const QString& text) = 0;  // Yes / No
    virtual void Message(const QString& text) = 0;  // plain message
    // A text prompt; nothing when cancelled.
    virtual std::optional<QString> Input(const QString& caption, const QString& label,
                                         const QString& text) = 0;
    // A one-line prompt that starts empty and masks what is typed; nothing when cancelled.
    virtual std::optional<QString> Password(const QString& caption, const QString& label) = 0;
    // An open-file dialog; nothing when cancelled. `filters` as "Caption (patterns)".
    virtual std::optional<QString> OpenFile(const QString& startFolder, const QString& fileName,
                                            const QStringList& filters) = 0;
    // Opens an address with the desktop's handler for it.
    virtual void OpenUrl(const QUrl& url) = 0;
    // The masked prompt with its tick; nothing when cancelled. Prompts without
    // one ask the plain Password, its tick off.
    virtual std::optional<PasswordAnswer> TickedPassword(const PasswordAsk& ask);
    // A warning with a tick under it (`tick` its text); whether it was ticked.
    virtual bool WarningWithTick(const QString& text, const QString& tick) {
        (void)tick;
        Warning(text);
        return false;
    }
};

// Where a real open-file dialog starts: the start folder, else its nearest
// folder that exists; and the file it names, whole where its folder exists,
// else by its name alone (a path under a missing folder would show cut).
struct FileDialogStart {
    QString folder;
    QString file;
    bool operator==(const FileDialogStart&) const = default;
};
FileDialogStart OpenFileStart(const QString& startFolder, const QString& fileName);

class QtPrompts : public Prompts {
  public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    bool Confirm(const QString& text) override;
    void Message(const QString& text) override;
    std::optional<QString> Input(const QString& caption, const QString& label,
                                 const QString& text) override;
    std::optional<QString> Password(const QString& caption, const QString& label) override;
    std::optional<QString> OpenFile(const QString& startFolder, const QString& fileName,
                                    const QStringList& filters) override;
    void OpenUrl(const QUrl& url) override;
    std::optional<PasswordAnswer> TickedPassword(const PasswordAsk& ask) override;
    bool WarningWithTick(const QString& text, const QString& tick) override;

  private:
    QWidget* parent_;
};

}  // namespace vistral::app
