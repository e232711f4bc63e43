// The panel's entry routine: the application, the one form, the event loop.
// An exception that reaches it is shown in a message box and the program
// still returns 0.
#include <xcb/xcb.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The X display that Qt will open, when it will open one: DISPLAY is set and
// neither a Wayland session nor another platform is chosen. Null otherwise.
const char* XDisplayToOpen() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (display == nullptr || *display == '\0') return nullptr;
  if (wayland != nullptr && *wayland != '\0') return nullptr;
  if (platform != nullptr && *platform != '\0' && std::strcmp(platform, "xcb") != 0) return nullptr;
  return display;
}

// Whether an X server answers on display (Qt aborts when none does).
bool XDisplayReachable(const char* display) {
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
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
  if (const char* display = XDisplayToOpen(); display != nullptr && !XDisplayReachable(display)) {
    std::fprintf(stderr,
                 "bustest: no X server answers on the display \"%s\" that DISPLAY names.\n"
                 "Start the desktop session (or Xvfb) first, or set QT_QPA_PLATFORM=offscreen to "
                 "run it without one.\n",
                 display);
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
