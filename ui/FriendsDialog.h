#pragma once
// The friends list: the names the program looks for among the players, each
// to be matched whole or as a part of a name. Added and removed here; the
// list itself belongs to the application, which is told of each change.

#include <QDialog>
#include <functional>
#include <vector>

#include "scan/Friends.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vistral::ui {

struct FriendsTexts {
    QString wholeName;  // "%1 (whole name)"
    QString partName;   // "%1 (part of a name)"
};

class FriendsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FriendsDialog(QWidget* parent = nullptr);

    // Shows `friends`; `changed` gets the list after each change.
    void Show(const std::vector<Friend>& friends, const FriendsTexts& texts,
              std::function<void(const std::vector<Friend>&)> changed);

    QListWidget* List() const { return List_; }
    QLineEdit* NewName() const { return NewName_; }
    QCheckBox* WholeName() const { return WholeName_; }
    QPushButton* AddButton() const { return Add_; }
    QPushButton* RemoveButton() const { return Remove_; }

  private:
    void Fill();
    void AddClicked();
    void RemoveClicked();

    std::vector<Friend> friends_;
    FriendsTexts texts_;
    std::function<void(const std::vector<Friend>&)> changed_;
    QListWidget* List_;
    QLineEdit* NewName_;
    QCheckBox* WholeName_;
    QPushButton* Add_;
    QPushButton* Remove_;
    QPushButton* Close_;
};

}  // namespace vistral::ui
