// The Win32 serial channel on a real COM port: a pseudo-terminal mapped into
// the Wine prefix, its modem lines kept by a preloaded library in a state
// file, the far end echoing the probe (pty_com_port.py runs this program).
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api/driver_state.h"
#include "link/link.h"
#include "oruapi.h"
#include "port/comm_port.h"
#include "port/os_serial.h"

namespace oru {
namespace {

constexpr SerialSettings kSettings{19200, 3};
constexpr std::uint8_t kProbe = 0x78;

// The words of the state file (modem_lines.c).
enum Word { kDtr, kRts, kCts, kDsr, kLineSets, kLineGets, kFlushes, kFail, kWords };
using Lines = std::array<std::uint32_t, kWords>;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class Win32ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Env("ORUAPI_TEST_COM").empty()) GTEST_SKIP() << "needs pty_com_port.py";
    path_ = "\\\\.\\COM" + Env("ORUAPI_TEST_COM");
    Store({});
  }

  void TearDown() override {
    CloseLink();
    for (int port : pointed_) {
      const std::string variable = "ORUAPI_COM" + std::to_string(port);
      setenv(variable.c_str(), ("/nonexistent/oruapi-test-COM" + std::to_string(port)).c_str(), 1);
    }
  }

  const char* path() const { return path_.c_str(); }

  // ORUAPI_COM<port> names the pty's COM port until the test ends.
  void PointPortAtThePty(int port) {
    setenv(("ORUAPI_COM" + std::to_string(port)).c_str(), path(), 1);
    pointed_.push_back(port);
  }

  Lines Load() {
    Lines words{};
    const HANDLE file = Open(GENERIC_READ);
    DWORD read = 0;
    ReadFile(file, words.data(), sizeof words, &read, nullptr);
    CloseHandle(file);
    EXPECT_EQ(read, sizeof words);
    return words;
  }

  void Store(const Lines& words) {
    const HANDLE file = Open(GENERIC_WRITE);
    DWORD written = 0;
    WriteFile(file, words.data(), sizeof words, &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, sizeof words);
  }

  void Set(Word word, std::uint32_t value) {
    Lines words = Load();
    words[word] = value;
    Store(words);
  }

  // The next byte from the far end, waiting for it up to a second.
  static int AwaitByte(SerialDevice& device) {
    for (int i = 0; i < 100; ++i) {
      const int byte = device.ReadByte();
      if (byte >= 0) return byte;
      Sleep(10);
    }
    return -1;
  }

  // What the far end has received so far.
  static std::vector<std::uint8_t> Received() {
    const HANDLE file =
        CreateFileA(Env("ORUAPI_TEST_RECEIVED").c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<std::uint8_t> bytes(4096);
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
  }

 private:
  static HANDLE Open(DWORD access) {
    const HANDLE file =
        CreateFileA(Env("ORUAPI_TEST_LINES").c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    return file;
  }

  std::string path_;
  std::vector<int> pointed_;  // ports pointed at the pty
};

TEST_F(Win32ChannelTest, EachLineCallLeavesItsLevelWithOneDriverWrite) {
  auto device = OpenOsSerial(path(), kSettings);
  ASSERT_NE(device, nullptr);
  struct Step {
    bool dtr;  // SetDtr (true) or SetRts (false)
    bool on;   // the level asked for
    Lines::size_type word;
  };
  for (const Step step : {Step{true, true, kDtr}, Step{false, true, kRts}, Step{true, false, kDtr},
                          Step{false, false, kRts}}) {
    const std::uint32_t writes = Load()[kLineSets];
    EXPECT_TRUE(step.dtr ? device->SetDtr(step.on) : device->SetRts(step.on));
    const Lines after = Load();
    EXPECT_EQ(after[step.word], step.on ? 1u : 0u) << (step.dtr ? "DTR " : "RTS ") << step.on;
    EXPECT_EQ(after[kLineSets], writes + 1);
  }
}

TEST_F(Win32ChannelTest, ModemStatusReadsCtsAndDsr) {
  auto device = OpenOsSerial(path(), kSettings);
  ASSERT_NE(device, nullptr);
  struct Case {
    std::uint32_t cts, dsr;
    unsigned status;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, kModemCts}, Case{0, 1, kModemDsr},
                       Case{1, 1, kModemCts | kModemDsr}}) {
    Set(kCts, c.cts);
    Set(kDsr, c.dsr);
    EXPECT_EQ(device->ModemStatus(), c.status) << "CTS " << c.cts << " DSR " << c.dsr;
  }
}

TEST_F(Win32ChannelTest, OpenSets19200And8N1AndKeepsTheOtherSettings) {
  // The port as another program left it: 9600 7E2, XON/XOFF both ways, and
  // RTS/CTS handshake, which would hand RTS and CTS to the driver.
  const HANDLE other =
      CreateFileA(path(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  DCB before{};
  before.DCBlength = sizeof before;
  ASSERT_TRUE(GetCommState(other, &before));
  before.BaudRate = 9600;
  before.ByteSize = 7;
  before.Parity = EVENPARITY;
  before.StopBits = TWOSTOPBITS;
  before.fOutX = TRUE;
  before.fInX = TRUE;
  before.fOutxCtsFlow = TRUE;
  before.fRtsControl = RTS_CONTROL_HANDSHAKE;
  ASSERT_TRUE(SetCommState(other, &before));

  auto device = OpenOsSerial(path(), kSettings);
  ASSERT_NE(device, nullptr);
  DCB after{};
  after.DCBlength = sizeof after;
  ASSERT_TRUE(GetCommState(other, &after));
  CloseHandle(other);
  EXPECT_EQ(after.BaudRate, 19200u);
  EXPECT_EQ(after.ByteSize, 8);
  EXPECT_EQ(after.Parity, NOPARITY);
  EXPECT_EQ(after.StopBits, ONESTOPBIT);
  EXPECT_TRUE(after.fOutX);
  EXPECT_TRUE(after.fInX);
  EXPECT_EQ(after.XonChar, before.XonChar);
  EXPECT_EQ(after.XoffChar, before.XoffChar);
  EXPECT_FALSE(after.fOutxCtsFlow);
  EXPECT_NE(after.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
}

TEST_F(Win32ChannelTest, ReadsOneByteAtATimeAndTimesOutEmpty) {
  auto device = OpenOsSerial(path(), kSettings);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->ReadByte(), -1);  // nothing sent, nothing comes
  const std::uint8_t twoProbes[] = {kProbe, kProbe};
  ASSERT_EQ(device->Write(twoProbes, 2), 2);
  EXPECT_EQ(AwaitByte(*device), kProbe);
  EXPECT_EQ(AwaitByte(*device), kProbe);
  EXPECT_EQ(device->ReadByte(), -1);
}

TEST_F(Win32ChannelTest, PurgeDropsWhatArrivedAndCloseFlushesOnce) {
  CommPort port;
  PointPortAtThePty(5);
  port.portNumber = 5;
  port.baudRate = 19200;
  ASSERT_TRUE(port.Open());
  const std::uint8_t probe = kProbe;
  ASSERT_EQ(port.Write(&probe, 1), 1);
  Sleep(200);  // the echo is in the driver's buffer
  const std::uint32_t before = Load()[kFlushes];
  port.Purge();
  const std::uint32_t perPurge = Load()[kFlushes] - before;
  EXPECT_GT(perPurge, 0u);
  EXPECT_EQ(port.ReadByte(), -1);

  const std::uint32_t beforeClose = Load()[kFlushes];
  EXPECT_TRUE(port.Close());
  EXPECT_EQ(Load()[kFlushes] - beforeClose, perPurge) << "one purge at close";
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(Win32ChannelTest, AFailedLineCallMarksThePortFailed) {
  CommPort port;
  PointPortAtThePty(6);
  port.portNumber = 6;
  ASSERT_TRUE(port.Open());
  Set(kCts, 1);
  EXPECT_TRUE(port.CtsOn());
  EXPECT_FALSE(port.Failed());
  Set(kFail, 1);  // the adapter is unplugged
  EXPECT_FALSE(port.SetDtr(1));
  EXPECT_TRUE(port.Failed());
  EXPECT_FALSE(port.CtsOn());
  Set(kFail, 0);
  port.Close();
  EXPECT_FALSE(port.Failed());
}

TEST_F(Win32ChannelTest, PowerOnAndOffThroughTheExports) {
  PointPortAtThePty(7);
  I2cSetup(0, 1, 0, 0);  // external power: the power-on is the link alone
  const std::size_t sentBefore = Received().size();
  ASSERT_EQ(I2cPowerOn(7), 1) << "the far end echoes the probe";
  EXPECT_EQ(OruCheck(7), 1);
  Set(kDsr, 1);  // the programmer shows it is idle
  EXPECT_EQ(I2cPowerOff(), 1);
  const std::vector<std::uint8_t> sent = Received();
  ASSERT_GT(sent.size(), sentBefore);
  for (std::size_t i = sentBefore; i < sent.size(); ++i) EXPECT_EQ(sent[i], kProbe) << i;
}

}  // namespace
}  // namespace oru
