// The serial driver of a web page: the Web Serial port the page was granted.
//
// The page picks the port (navigator.serial.requestPort) and hands it to the
// module as Module.serialPort; "webserial:" names it. Every call is one
// promise of the port's JavaScript interface (serial_webserial.js), waited
// for by suspending the module (Asyncify), so the page runs on meanwhile.
// Once the port's disconnect event came or any of its promises was
// rejected, the port is failed: every call answers as a failed driver call.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "port/os_serial.h"

extern "C" {
// serial_webserial.js. Each returns once the port's promise has settled.
int oru_webserial_open(std::uint32_t baudRate, std::uint32_t timeoutMs);  // 1: open
void oru_webserial_close();
void oru_webserial_purge();
int oru_webserial_set_signal(int line, int on);  // line 0: DTR, 1: RTS; 1: done
int oru_webserial_modem_status();                // kModemCts | kModemDsr, or kModemFailed
int oru_webserial_read_byte();                   // 0..255, -1 after the time-out
int oru_webserial_write(const std::uint8_t* data, int count);  // bytes written
}

namespace oru {
namespace {

// The one Web Serial port, open.
class WebSerial final : public SerialDevice {
 public:
  WebSerial() = default;
  ~WebSerial() override { oru_webserial_close(); }
  WebSerial(const WebSerial&) = delete;
  WebSerial& operator=(const WebSerial&) = delete;

  // Drops what was received and not read: the bytes taken from the port's
  // stream and those still in it.
  void Purge() override { oru_webserial_purge(); }

  // One setSignals naming DTR only.
  bool SetDtr(bool on) override { return oru_webserial_set_signal(0, on ? 1 : 0) == 1; }

  // One setSignals naming RTS only.
  bool SetRts(bool on) override { return oru_webserial_set_signal(1, on ? 1 : 0) == 1; }

  // One getSignals: there is no event for a CTS or DSR change.
  unsigned ModemStatus() override { return static_cast<unsigned>(oru_webserial_modem_status()); }

  // A byte the reader holds at once, else the port's pending read raced
  // against the time-out; the read stays pending for the next call.
  int ReadByte() override { return oru_webserial_read_byte(); }

  int Write(const std::uint8_t* data, int count) override {
    if (data == nullptr || count <= 0) return 0;
    return oru_webserial_write(data, count);
  }
};

}  // namespace

// Opens the page's port for "webserial:" (what follows the colon is not
// looked at); nullptr for any other name, when the page granted no port,
// or when the port cannot be opened (another tab or program holds it).
std::unique_ptr<SerialDevice> OpenOsSerial(const char* path, const SerialSettings& settings) {
  if (path == nullptr || !std::string_view(path).starts_with("webserial:")) return nullptr;
  if (oru_webserial_open(settings.baudRate, settings.timeoutMs) != 1) return nullptr;
  std::unique_ptr<SerialDevice> device(new (std::nothrow) WebSerial);
  if (!device) oru_webserial_close();
  return device;
}

}  // namespace oru
