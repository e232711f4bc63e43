#include "outer_geometry.h"

#include <QEvent>
#include <QMargins>
#include <QObject>
#include <QWidget>
#include <QWindow>

namespace {

// Watches its window and refits the client area when the frame changes.
class OuterFit final : public QObject {
 public:
  OuterFit(QWidget* window, const QSize& outer) : QObject(window), window_(window), outer_(outer) {
    window_->installEventFilter(this);
    Fit();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
          Fit();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  QMargins Frame() const {
    const QWindow* handle = window_->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
  }

  void Fit() {
    const QMargins frame = Frame();
    if (fitted_ && frame == fittedFrame_) return;
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    fitted_ = true;
    fittedFrame_ = frame;
    window_->resize(outer_.shrunkBy(frame));
  }

  QWidget* window_;       // the window placed
  QSize outer_;           // its outer size, frame included
  bool fitted_ = false;   // the client area was fitted once
  QMargins fittedFrame_;  // the frame the last fit allowed for
};

}  // namespace

void PlaceOuter(QWidget* window, const QRect& outer) {
  window->move(outer.topLeft());
  new OuterFit(window, outer.size());
}
