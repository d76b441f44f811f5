#include "ui/CommandHistory.h"

namespace vistral::ui {

void CommandHistory::Add(const QString& command) {
    if (!command.isEmpty() && (commands_.empty() || commands_.back() != command)) {
        commands_.push_back(command);
        if (commands_.size() > kMostCommands) {
            commands_.pop_front();
        }
    }
    position_ = commands_.size();
    typed_.clear();
}

std::optional<QString> CommandHistory::Older(const QString& typed) {
    if (position_ == 0) {
        return std::nullopt;
    }
    if (position_ == commands_.size()) {
        typed_ = typed;
    }
    --position_;
    return commands_[position_];
}

std::optional<QString> CommandHistory::Newer() {
    if (position_ >= commands_.size()) {
        return std::nullopt;
    }
    ++position_;
    return position_ == commands_.size() ? typed_ : commands_[position_];
}

}  // namespace vistral::ui
