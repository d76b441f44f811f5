#pragma once
// The filter field above the server grids. It takes no room until '/' (or the
// View menu's Filter item, Ctrl+L) opens it; Escape empties it and puts it out of sight again.
// Return joins as the grid's Return does; Down and Tab go on into the grid.

#include <QLineEdit>
#include <functional>

namespace vistral::ui {

class GridFilterField final : public QLineEdit {
    Q_OBJECT
  public:
    struct Hooks {
        std::function<void(const QString&)> changed;  // every new text
        std::function<void()> closed;                 // after Escape, to give the focus back
        std::function<void()> accepted;               // Return or Enter
        std::function<void()> intoGrid;               // Down or Tab
    };
    // '/' opens it anywhere in `window`.
    GridFilterField(QWidget* window, Hooks hooks);

    void Open();   // shows the field and gives it the focus, its text selected
    void Close();  // empties and hides it

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    static void Run(const std::function<void()>& hook);

    Hooks hooks_;
};

}  // namespace vistral::ui
