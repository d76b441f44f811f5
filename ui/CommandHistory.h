#pragma once
// The commands typed into one server's console this run, for Up and Down: the
// newest last, at most kMostCommands, a command typed twice in a row kept once.

#include <QString>
#include <deque>
#include <optional>

namespace vistral::ui {

class CommandHistory {
  public:
    static constexpr std::size_t kMostCommands = 100;

    // A command sent; the walk starts again below the newest.
    void Add(const QString& command);
    // Up: the command before the one shown; the oldest stays. `typed` is what
    // the line holds, given back by Newer past the newest.
    std::optional<QString> Older(const QString& typed);
    // Down: the command after the one shown, then the line as it was typed.
    std::optional<QString> Newer();

    std::size_t Size() const { return commands_.size(); }

  private:
    std::deque<QString> commands_;
    std::size_t position_ = 0;  // == size: below the newest, on the typed line
    QString typed_;
};

}  // namespace vistral::ui
