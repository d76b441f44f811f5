#pragma once
// Every message box, input box and file dialog goes through this interface, so
// tests can answer them. QtPrompts shows the real ones.

#include <QString>
#include <optional>

class QWidget;

namespace vistral::app {

class Prompts {
  public:
    virtual ~Prompts() = default;
    virtual void Error(const QString& text) = 0;    // error, OK
    virtual void Warning(const QString& text) = 0;  // warning, OK
    virtual bool Confirm(const QString& text) = 0;  // Yes / No
    virtual void Message(const QString& text) = 0;  // plain message
    // A text prompt; nothing when cancelled.
    virtual std::optional<QString> Input(const QString& caption, const QString& label,
                                         const QString& text) = 0;
};

class QtPrompts : public Prompts {
  public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void Error(const QString& text) override;
    void Warning(const QString& text) override;
    bool Confirm(const QString& text) override;
    void Message(const QString& text) override;
    std::optional<QString> Input(const QString& caption, const QString& label,
                                 const QString& text) override;

  private:
    QWidget* parent_;
};

}  // namespace vistral::app
