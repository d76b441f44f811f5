#pragma once
// A server's remote console: a password, a command line with the commands of
// this run, the server's output, and the commands an organiser needs most as
// buttons. It only shows and asks; whoever made it sends the commands and
// hands back what came of them. The server's output is shown as plain text,
// its control and direction characters made visible.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/CommandHistory.h"
#include "ui/ShownText.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vistral::ui {

class ConsoleWindow final : public QWidget {
    Q_OBJECT
  public:
    // The most lines the output keeps; the oldest go first.
    static constexpr int kMostLines = 20000;

    struct Hooks {
        // A command to send, as typed or as a button makes it.
        std::function<void(const QString& command)> send;
        std::function<void()> closed;
    };

    explicit ConsoleWindow(Hooks hooks, QWidget* parent = nullptr);

    // The caption: the server's name (as it sent it) and its address.
    void SetServer(const ShownText& name, const QString& address);
    void SetPassword(const QString& password, bool remembered);
    QString Password() const;
    bool RememberTicked() const;

    // A command sent, as the output shows it before its answer.
    void ShowSent(const QString& command);
    // The server's output, bytes as sent.
    void ShowOutput(std::string_view bytes);
    // The program's own word on the last command or on the console: a
    // failure, or what is being waited for; empty, nothing.
    void ShowState(const ShownText& state);
    // While a command runs nothing more is sent.
    void SetBusy(bool busy);
    bool Busy() const { return busy_; }
    // The maps the server listed, for the change of map.
    void SetMaps(const std::vector<std::string>& maps);
    // A command made elsewhere, in the line for the user to send or change.
    void PutCommand(const QString& command);

    QLineEdit* PasswordField() const { return password_; }
    QLineEdit* CommandLine() const { return command_; }
    QPlainTextEdit* Output() const { return output_; }
    QLabel* StateLabel() const { return state_; }
    QComboBox* MapChoice() const { return maps_; }
    QPushButton* SendButton() const { return send_; }
    QPushButton* StatusButton() const { return status_; }
    QPushButton* RestartButton() const { return restart_; }
    QPushButton* ChangeMapButton() const { return changeMap_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Send(const QString& command);
    void SendLine();

    Hooks hooks_;
    QLineEdit* password_;
    QCheckBox* remember_;
    QPlainTextEdit* output_;
    QLineEdit* command_;
    QPushButton* send_;
    QPushButton* status_;
    QPushButton* restart_;
    QComboBox* maps_;
    QPushButton* changeMap_;
    QLabel* state_;
    CommandHistory history_;
    bool busy_ = false;
};

}  // namespace vistral::ui
