/*
 * Edits a copy of the friends list and reports each change. Show loads the copy, the texts and the
 * callback; adding or removing changes friends_, refills the list widget from it and hands the
 * whole list to changed_. Fill makes one row per friend in the same order, so a row number is also
 * an index into friends_.
 */
#include "ui/FriendsDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/ShownText.h"

namespace vistral::ui {

FriendsDialog::FriendsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Friends"));
    List_ = new QListWidget(this);
    List_->setObjectName(QStringLiteral("FriendsList"));
    NewName_ = new QLineEdit(this);
    NewName_->setObjectName(QStringLiteral("FriendName"));
    NewName_->setMaxLength(static_cast<int>(kLongestFriendName));
    WholeName_ = new QCheckBox(this);
    WholeName_->setObjectName(QStringLiteral("FriendWholeName"));
    WholeName_->setChecked(true);
    Add_ = new QPushButton(this);
    Add_->setObjectName(QStringLiteral("FriendAdd"));
    Remove_ = new QPushButton(this);
    Remove_->setObjectName(QStringLiteral("FriendRemove"));
    Close_ = new QPushButton(this);
    Close_->setObjectName(QStringLiteral("FriendsClose"));

    auto* adding = new QHBoxLayout;
    adding->addWidget(NewName_, 1);
    adding->addWidget(WholeName_);
    adding->addWidget(Add_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Remove_);
    buttons->addStretch(1);
    buttons->addWidget(Close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List_);
    layout->addLayout(adding);
    layout->addLayout(buttons);

    connect(Add_, &QPushButton::clicked, this, &FriendsDialog::AddClicked);
    connect(NewName_, &QLineEdit::returnPressed, this, &FriendsDialog::AddClicked);
    connect(Remove_, &QPushButton::clicked, this, &FriendsDialog::RemoveClicked);
    connect(Close_, &QPushButton::clicked, this, &QDialog::close);
    resize(360, 300);
}

// It does not block, and may be called again while the dialog is open: the list and callback are
// replaced and the window comes to the front.
void FriendsDialog::Show(const std::vector<Friend>& friends, const FriendsTexts& texts,
                         std::function<void(const std::vector<Friend>&)> changed) {
    friends_ = friends;
    texts_ = texts;
    changed_ = std::move(changed);
    Fill();
    show();
    raise();
    activateWindow();
    NewName_->setFocus();
}

// Clearing the widget loses the selection, so callers select a row after this, not before.
void FriendsDialog::Fill() {
    List_->clear();
    for (const Friend& f : friends_) {
        // A name taken from a server's players list is that server's text.
        const ShownText name = ShownText::FromPlayerName(f.name);
        List_->addItem(
            ShownText::Fill(f.wholeName ? texts_.wholeName : texts_.partName, {name}).Plain());
    }
    Remove_->setEnabled(!friends_.empty());
}

// When AddFriend returns false, the typed name stays in the field and changed_ is not called.
void FriendsDialog::AddClicked() {
    if (AddFriend(friends_, {NewName_->text().trimmed().toStdString(), WholeName_->isChecked()})) {
        NewName_->clear();
        Fill();
        List_->setCurrentRow(List_->count() - 1);
        if (changed_) {
            changed_(friends_);
        }
    }
}

void FriendsDialog::RemoveClicked() {
    const int row = List_->currentRow();
    // The row is -1 when nothing is selected.
    if (row < 0 || row >= static_cast<int>(friends_.size())) {
        return;
    }
    friends_.erase(friends_.begin() + row);
    Fill();
    // The selection stays in place, so Remove can be clicked repeatedly. Removing row 2 of three
    // selects min(2, 1) = 1; removing the only friend gives -1, no selection.
    List_->setCurrentRow(std::min(row, List_->count() - 1));
    if (changed_) {
        changed_(friends_);
    }
}

}  // namespace vistral::ui
