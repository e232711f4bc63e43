// The form's click handlers: each makes its fixed calls into liboruapi and
// looks at no result, except that a read shows only the bytes it returned.
// COM1, the I2C device address 0xA0 and the sizes are fixed here.
#include "Unit1.h"

#include <oruapi.h>

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <thread>

#include "local_text.h"

TForm1* Form1 = nullptr;

namespace {

constexpr std::int32_t kPort = 1;          // COM1
constexpr std::int32_t kI2cDevice = 0xA0;  // a 24xx part with its address pins low
constexpr std::int32_t kI2cReadBytes = 8;
constexpr std::int32_t kMwReadBytes = 16;
constexpr std::int32_t kMwAddressBits = 6;                    // a 93x46 in 16-bit organisation
constexpr auto kWritePause = std::chrono::milliseconds(100);  // lets each write cycle end

using Buffer = std::array<std::uint8_t, kBufferBytes>;

// Edit2's text in the buffer with its terminating zero byte; its length in
// bytes. The box holds no longer text (its validator); a longer one set
// from code is cut to what the buffer holds.
std::int32_t TextToWrite(const QLineEdit& edit, Buffer& buffer) {
  const QByteArray text = LocalBytes(edit.text());
  const auto length = std::min<qsizetype>(text.size(), kBufferBytes - 1);
  std::copy_n(text.constData(), length, buffer.begin());
  buffer[length] = 0;
  return static_cast<std::int32_t>(length);
}

// Shows in edit the bytes a read of `asked` bytes returned, up to the first
// zero byte: nothing when the read was refused. The box shows the text from
// its start, as an edit box does when its text is set.
void ShowRead(QLineEdit& edit, const Buffer& buffer, std::int32_t returned, std::int32_t asked) {
  const auto shown = static_cast<std::size_t>(std::clamp(returned, 0, asked));
  edit.setText(TextUpToZero(std::span(buffer).first(shown)));
  edit.setCursorPosition(0);
}

std::int32_t ExtPowerFlag(const QCheckBox& box) { return box.isChecked() ? 1 : 0; }

}  // namespace

TForm1::TForm1(QWidget* Owner) : QWidget(Owner, Qt::Window) { LoadForm(); }

void TForm1::Button1Click(QObject*) {
  I2cSetup(0, ExtPowerFlag(*ExtPower), 0, 0);
  I2cPowerOn(kPort);
}

void TForm1::Button2Click(QObject*) { I2cPowerOff(); }

void TForm1::Button3Click(QObject*) {
  Buffer buffer{};
  const std::int32_t read = I2cRead(kI2cDevice, 0, buffer.data(), kI2cReadBytes);
  ShowRead(*Edit1, buffer, read, kI2cReadBytes);
}

void TForm1::Button4Click(QObject*) {
  Buffer buffer{};
  const std::int32_t length = TextToWrite(*Edit2, buffer);
  for (std::int32_t i = 0; i < length; ++i) {
    I2cWrite(kI2cDevice, i, &buffer[i], 1);
    std::this_thread::sleep_for(kWritePause);
  }
}

void TForm1::Button5Click(QObject*) {
  MwSetup(kMwAddressBits, 0, 0, ExtPowerFlag(*ExtPower));
  MwPowerOn(kPort);
}

void TForm1::Button6Click(QObject*) { MwPowerOff(); }

void TForm1::Button7Click(QObject*) {
  Buffer buffer{};
  const std::int32_t read = MwRead(0, buffer.data(), kMwReadBytes);
  ShowRead(*Edit1, buffer, read, kMwReadBytes);
}

// Pairs of bytes: for an odd length the last pair ends with the text's
// terminating zero byte.
void TForm1::Button8Click(QObject*) {
  Buffer buffer{};
  const std::int32_t length = TextToWrite(*Edit2, buffer);
  for (std::int32_t i = 0; i < length; i += 2) {
    MwWrite(i, &buffer[i], 2);
    std::this_thread::sleep_for(kWritePause);
  }
}
