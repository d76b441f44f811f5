#pragma once
// A window's height as it is stored: the outer height, the window manager's
// frame included. The frame is known only once the window manager has framed
// the window, so a height given before that fills the inside at first and is
// made right as soon as the frame is seen; the frame is remembered, so the
// height reads the same while the window is hidden in the tray.

#include <QObject>
#include <optional>

class QWidget;

namespace vistral::ui {

class OuterHeight : public QObject {
  public:
    // Watches `window` (a top-level window) from now on; `window` outlives it.
    explicit OuterHeight(QWidget& window);

    // Gives the window this outer height, now or once its frame is known.
    void Set(int outer);
    // The window's outer height: its height and the frame above and below it.
    int Get() const;
    // The frame's part of the height; until the window manager has framed the
    // window, what a frame may take (kFrameAllowance).
    int FrameOrAllowance() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
    int frame_ = 0;
    std::optional<int> waiting_;  // an outer height given before the frame was known
};

}  // namespace vistral::ui
