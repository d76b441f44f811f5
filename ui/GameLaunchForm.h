#pragma once
// The form the two game launch settings dialogs share: the launch parameters,
// a button that restores the standard ones, and the game's executable path,
// with their handlers.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vistral::ui {

// An open-file dialog: the chosen file, nothing when cancelled. `fileName`
// may be empty; `filters` in the file dialog's "Caption (patterns)" form.
using BrowseFile = std::function<std::optional<QString>(
    const QString& startFolder, const QString& fileName, const QStringList& filters)>;

// The settings a game dialog edits (Path and Param, or Path2 and Param2) and
// the file dialog it browses with.
struct GameLaunchHooks {
    std::function<QString()> path;
    std::function<void(const QString&)> setPath;
    std::function<QString()> parameters;
    std::function<void(const QString&)> setParameters;
    std::function<void()> saveSettings;  // writes the whole settings set
    BrowseFile browse;
    // Start through Steam (Steam or Steam2), and the steam program's path.
    std::function<bool()> steam{};
    std::function<void(bool)> setSteam{};
    std::function<QString()> steamPath{};
    std::function<void(const QString&)> setSteamPath{};
    // The steam button's tip: the path chosen, or that steam is found on PATH.
    std::function<QString(const QString& path)> steamTip{};
};

// The folder holding `path`, empty when it names none this system knows.
QString FolderOf(const QString& path);

struct GameLaunchCaptions {
    const char* formName;
    QString windowTitle;
    QString parameters;  // Label3
    QString directory;   // Label1
    QString path;        // Label2
};

// What sets the two dialogs apart besides their captions.
struct GameLaunchChoices {
    QString defaultParameters;
    QStringList filters;  // the browse dialog's
};

class GameLaunchForm : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientHeight = 151;

    QLabel* Label1() const { return Label1_; }                   // directory caption
    QLabel* Label2() const { return Label2_; }                   // the stored executable path
    QLabel* Label3() const { return Label3_; }                   // parameters caption
    QLineEdit* Edit1() const { return Edit1_; }                  // launch parameters
    QToolButton* SpeedButton1() const { return SpeedButton1_; }  // Default
    QPushButton* Button1() const { return Button1_; }            // Browse...
    QPushButton* Button2() const { return Button2_; }            // OK
    QCheckBox* SteamBox() const { return SteamBox_; }            // start through Steam
    QToolButton* SteamButton() const { return SteamButton_; }    // the steam program

    const GameLaunchChoices& Choices() const { return choices_; }

    void SetHooks(GameLaunchHooks hooks) { hooks_ = std::move(hooks); }

    // Shows the stored path and parameters, then the dialog modally, centred
    // on `over` when given.
    int Open(const QWidget* over = nullptr);

    void SpeedButton1Click();  // Default: the standard parameters, nothing stored
    void Button1Click();       // Browse: a new path, and the settings written even on cancel
    void Button2Click();       // OK: the parameters as typed, written, closed
    void SteamButtonClick();   // a steam program instead of the one on PATH, written

  protected:
    GameLaunchForm(const GameLaunchCaptions& captions, GameLaunchChoices choices, int clientWidth,
                   QWidget* parent);

    void showEvent(QShowEvent* event) override;

  private:
    // The Steam tick's room at the design width.
    static constexpr int kSteamBoxWidth = 120;

    GameLaunchChoices choices_;
    int designWidth_;
    GameLaunchHooks hooks_;
    QLabel* Label1_;
    QLabel* Label2_;
    QLabel* Label3_;
    QLineEdit* Edit1_;
    QFrame* Shape1_;
    QToolButton* SpeedButton1_;
    QPushButton* Button1_;
    QPushButton* Button2_;
    QCheckBox* SteamBox_;
    QToolButton* SteamButton_;

    void ShowSteamPath();
    // Places every component for a client area `clientWidth` wide: the design
    // width, or wider where a caption needs it.
    void LayOut(int clientWidth);
    // The dialog at the width its captions need now, the design width at least.
    void FitCaptions();
};

}  // namespace vistral::ui
