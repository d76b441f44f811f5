#pragma once
// The filter field above the server grids. It takes no room until Ctrl+L or
// '/' opens it; Escape empties it and puts it out of sight again.

#include <QLineEdit>
#include <functional>

namespace vistral::ui {

class GridFilterField final : public QLineEdit {
    Q_OBJECT
  public:
    // The shortcuts act anywhere in `window`. `changed` gets every new text;
    // `closed` runs after Escape, to give the focus back.
    GridFilterField(QWidget* window, std::function<void(const QString&)> changed,
                    std::function<void()> closed);

    void Open();   // shows the field and gives it the focus, its text selected
    void Close();  // empties and hides it

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::function<void()> closed_;
};

}  // namespace vistral::ui
