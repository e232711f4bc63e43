// The serial driver on Windows: the Win32 communications calls, in the order
// and with the arguments the channel's contract gives.
//
// The handle is opened blocking (not overlapped); the time-outs of
// SetCommTimeouts bound every read and write. The line calls (SetDtr, SetRts,
// ModemStatus) are one EscapeCommFunction or GetCommModemStatus each and
// nothing else: they are the whole cost of a bus edge.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <new>

#include "port/os_serial.h"

namespace oru {
namespace {

// All four purge flags: end pending writes and reads, empty both buffers.
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// Sets 8 data bits, no parity and one stop bit at baudRate in dcb. Every other
// field keeps what the driver reported, except the flow control that would
// hand a modem line to the driver: the library drives DTR and RTS and samples
// CTS and DSR itself, so output waits on CTS/DSR, the DSR input gate and the
// handshake/toggle modes of DTR and RTS are turned off (the line then starts
// asserted, as the enable mode leaves it).
void ApplyFrame(DCB& dcb, std::uint32_t baudRate) {
  dcb.BaudRate = baudRate;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) dcb.fDtrControl = DTR_CONTROL_ENABLE;
  if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE)
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
}

// One open COM port.
class Win32Serial final : public SerialDevice {
 public:
  explicit Win32Serial(HANDLE handle) : handle_(handle) {}

  // Closes the handle. The channel has purged already: closing purges
  // nothing more.
  ~Win32Serial() override { CloseHandle(handle_); }

  // The handle has one owner.
  Win32Serial(const Win32Serial&) = delete;
  Win32Serial& operator=(const Win32Serial&) = delete;

  void Purge() override { PurgeComm(handle_, kPurgeAll); }

  // One EscapeCommFunction: SETDTR (on) or CLRDTR (off).
  bool SetDtr(bool on) override { return EscapeCommFunction(handle_, on ? SETDTR : CLRDTR) != 0; }

  // One EscapeCommFunction: SETRTS (on) or CLRRTS (off).
  bool SetRts(bool on) override { return EscapeCommFunction(handle_, on ? SETRTS : CLRRTS) != 0; }

  // One GetCommModemStatus into a word that starts at 0; kModemFailed when
  // the call fails (an adapter unplugged).
  unsigned ModemStatus() override {
    DWORD status = 0;
    if (!GetCommModemStatus(handle_, &status)) return kModemFailed;
    return ((status & MS_CTS_ON) ? kModemCts : 0u) | ((status & MS_DSR_ON) ? kModemDsr : 0u);
  }

  // One ReadFile of one byte under the time-outs; its success flag is not
  // looked at, only the count read.
  int ReadByte() override {
    std::uint8_t byte = 0;
    DWORD read = 0;
    ReadFile(handle_, &byte, 1, &read, nullptr);
    return read == 1 ? byte : -1;
  }

  // One WriteFile under the time-outs; the count written, its success flag
  // not looked at.
  int Write(const std::uint8_t* data, int count) override {
    if (data == nullptr || count <= 0) return 0;
    DWORD written = 0;
    WriteFile(handle_, data, static_cast<DWORD>(count), &written, nullptr);
    return static_cast<int>(written);
  }

 private:
  HANDLE handle_;  // the open port, never INVALID_HANDLE_VALUE
};

}  // namespace

std::unique_ptr<SerialDevice> OpenOsSerial(const char* path, const SerialSettings& settings) {
  if (path == nullptr) return nullptr;
  const HANDLE handle =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  std::unique_ptr<Win32Serial> device(new (std::nothrow) Win32Serial(handle));
  if (!device) {
    CloseHandle(handle);
    return nullptr;
  }
  // The results of the settings calls are not looked at: SetCommState runs
  // with what GetCommState left, even when it failed.
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  GetCommState(handle, &dcb);
  ApplyFrame(dcb, settings.baudRate);
  SetCommState(handle, &dcb);
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = settings.timeoutMs;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = settings.timeoutMs;
  SetCommTimeouts(handle, &timeouts);
  PurgeComm(handle, kPurgeAll);
  return device;
}

}  // namespace oru
