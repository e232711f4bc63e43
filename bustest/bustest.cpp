// The panel's entry routine: the application, the one form, the event loop.
// An exception that reaches it is shown in a message box and the program
// still returns 0.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "Unit1.h"

namespace {

// Whether Qt has a display to open the window on: an X or Wayland session,
// or a platform chosen outright (QT_QPA_PLATFORM=offscreen for scripts).
bool DisplayGiven() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!DisplayGiven()) {
    std::fputs(
        "bustest: no display to open its window on (DISPLAY and WAYLAND_DISPLAY are unset).\n"
        "Run it in a desktop session, or set QT_QPA_PLATFORM=offscreen to run it without one.\n",
        stderr);
    return 1;
  }

  QApplication application(argc, argv);
  try {
    const auto form = std::make_unique<TForm1>(nullptr);
    Form1 = form.get();
    Form1->show();
    QApplication::exec();
    Form1 = nullptr;
  } catch (const std::exception& error) {
    Form1 = nullptr;
    QMessageBox::critical(nullptr, QStringLiteral("bustest"), QString::fromLocal8Bit(error.what()));
  }
  return 0;
}
