#pragma once
// The program's own sound for the watches' news, where the news comes without
// one: the desktop's sound for a new message, played by the desktop's sound
// library (libcanberra) in its own thread. Without the library, or without a
// sound system, nothing is heard and nothing waits.

#include <QObject>

namespace vistral::app {

class NewsSound : public QObject {
  public:
    explicit NewsSound(QObject* parent = nullptr);
    ~NewsSound() override;

    void Play();

  private:
    struct Context;
    Context* context_ = nullptr;  // made at the first sound
};

}  // namespace vistral::app
