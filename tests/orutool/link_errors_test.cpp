// When the programmer or the part cannot be reached, orutool says why: the
// device missing, held or no serial port, the probe unanswered, the power-on
// unconfirmed, the part not acknowledging; exit code 1, the link closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "orutool_fixture.h"
#include "os/port_name.h"
#include "port/port_map.h"
#include "terminal/messages.h"

namespace orutool::testing {
namespace {

// A pseudo-terminal: its slave is a serial device nobody answers on.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
        ptsname_r(master_, name, sizeof name) == 0)
      name_ = name;
  }
  ~Pty() {
    if (held_ >= 0) close(held_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& name() const { return name_; }
  // Holds the slave as another program would: open and locked.
  void Hold() {
    held_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held_, 0);
    ASSERT_EQ(flock(held_, LOCK_EX | LOCK_NB), 0);
  }

 private:
  int master_ = -1;   // the master side, kept open so the slave stays
  int held_ = -1;     // the slave held open and locked, -1 when not
  std::string name_;  // the slave's path
};

struct LinkCase {
  const char* name;
  // Names COM2's device: a sim line, or a path made ready in the test.
  std::function<std::string(OrutoolTest&, Pty&)> device;
  const char* command;  // "read" (of a 24c02) or "check"
  const char* message;  // part of what orutool says
};

class LinkErrors : public OrutoolTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkErrors, SayWhatIsWrongAndExitWithDeviceFailure) {
  Pty pty;
  ASSERT_FALSE(pty.name().empty());
  const std::string device = GetParam().device(*this, pty);
  setenv("ORUAPI_COM2", device.c_str(), 1);
  const std::string out = Path("out.bin");
  const ToolResult result = std::string(GetParam().command) == "check"
                                ? Run({"check", "--port", "2"})
                                : Run({"read", "--port", "2", "-p", "24c02", out});
  setenv("ORUAPI_COM2", "/nonexistent/oruapi-test-COM2", 1);

  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("failed\n"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  if (device.starts_with("sim:")) {
    EXPECT_FALSE(oru::sim::Attach(device.substr(4))->IsOpen());
  }
}

std::string Sim(const char* line) { return std::string("sim:") + line; }

INSTANTIATE_TEST_SUITE_P(
    Faults, LinkErrors,
    ::testing::Values(
        LinkCase{
            "DeviceMissing", [](OrutoolTest&, Pty&) { return std::string("/nonexistent/ttyUSB9"); },
            "read",
            "cannot open port 2 (/nonexistent/ttyUSB9, from ORUAPI_COM2): /nonexistent/ttyUSB9 "
            "does not exist"},
        LinkCase{"NotASerialDevice",
                 [](OrutoolTest& test, Pty&) {
                   const std::string file = test.Path("plain-file");
                   OrutoolTest::WriteFile(file, "x");
                   return file;
                 },
                 "read", "plain-file is not a serial device"},
        LinkCase{"HeldByAnotherProgram",
                 [](OrutoolTest&, Pty& pty) {
                   pty.Hold();
                   return pty.name();
                 },
                 "read", "another program holds /dev/pts/"},
        LinkCase{"NoProgrammerOnThePort", [](OrutoolTest&, Pty& pty) { return pty.name(); },
                 "check",
                 "did not answer the probe: check that it is plugged into this port and powered"},
        LinkCase{"SimulatorSilent", [](OrutoolTest&, Pty&) { return Sim("24c02,echo=none"); },
                 "read",
                 "simulated programmer on port 2 (sim:24c02,echo=none) would not open or "
                 "did not answer the probe"},
        LinkCase{"PowerOnUnconfirmed", [](OrutoolTest&, Pty&) { return Sim("24c02,status=on"); },
                 "read",
                 "answered the probe but did not confirm powering the 24c02 on its status "
                 "line (DSR)"},
        LinkCase{"EchoWithoutStatusLine", [](OrutoolTest&, Pty&) { return Sim("none,status=off"); },
                 "check",
                 "echoes the probe, but the status line (DSR) never came on: a loopback plug, "
                 "or an adapter or cable without DSR"},
        LinkCase{"PartAbsent", [](OrutoolTest&, Pty&) { return Sim("24c02,absent=1"); }, "read",
                 "the 24c02 did not acknowledge device address 0xa0"},
        // A status line stuck on passes the probe but fails every power-on:
        // check fails as the commands do.
        LinkCase{"CheckStatusLineStuckOn",
                 [](OrutoolTest&, Pty&) { return Sim("24c02,status=on"); }, "check",
                 "its status line (DSR) did not follow the select and release commands"},
        LinkCase{"CheckStatusLineStuckOff",
                 [](OrutoolTest&, Pty&) { return Sim("24c02,status=off"); }, "check",
                 "echoes the probe, but the status line (DSR) never came on"},
        // A FIFO echoes what is written to it, as a loopback plug would.
        LinkCase{"CheckFifoIsNoSerialDevice",
                 [](OrutoolTest& test, Pty&) {
                   const std::string fifo = test.Path("fifo");
                   EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                   return fifo;
                 },
                 "check", "fifo is not a serial device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrutoolTest, CheckFindsTheProgrammerWithoutPoweringThePart) {
  oru::testing::SimPort port(1, "24c02");
  const ToolResult result = Run({"check"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "a programmer answers on port 1 (sim:24c02, from ORUAPI_COM1): probe echoed, status "
            "line confirmed\n");
  // The select and release show the status line follows them; no mode
  // command powers the part.
  const std::vector<std::uint8_t> bytes = port.programmer().observed.Bytes();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'a'), 0) << "the part was powered";
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'e'), 0) << "the part was powered";
  EXPECT_GT(std::count(bytes.begin(), bytes.end(), 0x55), 0) << "the part was never selected";
  EXPECT_FALSE(port.programmer().IsOpen());
}

TEST(PortMessages, PermissionDeniedNamesTheGroupThatGrantsAccess) {
  const struct {
    const char* group;     // owning group found
    const char* expected;  // the group the message names
  } cases[] = {{"dialout", "dialout"}, {"uucp", "uucp"}, {"", "dialout"}, {"root", "dialout"}};
  for (const auto& c : cases) {
    const std::string message = PortFailureMessage(1, "/dev/serial/by-id/usb-test-adapter", true,
                                                   {PortState::kDenied, EACCES, c.group});
    EXPECT_NE(message.find("permission denied"), std::string::npos) << message;
    EXPECT_NE(message.find(std::string("sudo usermod -aG ") + c.expected + " $USER"),
              std::string::npos)
        << message;
  }
}

TEST(PortName, AgreesWithTheLibrarysPortMap) {
  setenv("ORUAPI_COM7", "/dev/serial/by-id/usb-other-adapter", 1);
  EXPECT_EQ(orutool::PortDeviceName(7), oru::PortDeviceName(7));
  EXPECT_TRUE(PortNameFromEnvironment(7));
  unsetenv("ORUAPI_COM7");  // only named, never opened
  EXPECT_EQ(orutool::PortDeviceName(7), oru::PortDeviceName(7));
  EXPECT_EQ(orutool::PortDeviceName(7), "/dev/ttyS6");
  EXPECT_FALSE(PortNameFromEnvironment(7));
  setenv("ORUAPI_COM7", "/nonexistent/oruapi-test-COM7", 1);
}

}  // namespace
}  // namespace orutool::testing
