#pragma once
// The player search window: a text field, the players found (name, score,
// server name, address) and a line saying how many servers answered, and
// whether the search stopped keeping players. It shows and forwards; the
// search itself belongs to the application.

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vistral::ui {

// The texts it shows besides its captions, in the language in force.
struct PlayerSearchTexts {
    QString player, score, serverName, address;  // column headers
    QString answered;                            // "%1 of %2 servers answered"
    QString firstShown;                          // "first 5,000 players shown"
    QString addFriend;                           // the results' menu: "Add to friends"
    QString addToWatchList;                      // and "Add to watch list"
};

class PlayerSearchWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PlayerSearchWindow(QWidget* parent = nullptr);

    struct Hooks {
        std::function<void(const QString& text)> search;
        std::function<void(int result)> join;  // by the number AddResult gave
        std::function<void(int result)> addFriend;
        std::function<void(int result)> addToWatchList = nullptr;
    };
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    void SetTexts(const PlayerSearchTexts& texts);

    // A new search: the list emptied, nothing answered of `servers`.
    void Begin(int servers);
    // One player found; `result` is handed back by a join on its row.
    // `playerName` and `serverName` are server bytes, made visible as the grids do.
    void AddResult(int result, const std::string& playerName, int score,
                   const std::string& serverName, const QString& address);
    void SetProgress(int answered, int servers);
    // The search keeps no more players: the status line says so after its count.
    void SetCut();

    QLineEdit* FindText() const { return FindText_; }
    QPushButton* FindButton() const { return FindButton_; }
    QTableWidget* Results() const { return Results_; }
    QLabel* Status() const { return Status_; }
    // The results' menu; its one item adds the selected result's player to the friends.
    QAction* AddFriendItem() const { return AddFriend_; }
    // The results' menu's item that adds the selected result's server to the watch list.
    QAction* AddWatchItem() const { return AddWatch_; }

  private:
    void Activated(int row);
    void ShowStatus();

    Hooks hooks_;
    PlayerSearchTexts texts_;
    int answered_ = 0;
    int servers_ = 0;
    bool cut_ = false;
    int sortColumn_ = -1;  // none: the order the results came in
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sortQueued_ = false;
    QLineEdit* FindText_ = nullptr;
    QPushButton* FindButton_ = nullptr;
    QTableWidget* Results_ = nullptr;
    QLabel* Status_ = nullptr;
    QLabel* Label1_ = nullptr;
    QAction* AddFriend_ = nullptr;
    QAction* AddWatch_ = nullptr;
};

}  // namespace vistral::ui
