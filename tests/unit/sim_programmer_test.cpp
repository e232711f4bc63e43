// The simulated programmer, driven through its serial port as the library
// drives a real one, on the virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "port/comm_port.h"
#include "sim/programmer.h"
#include "sim/sim_config.h"
#include "sim/sim_serial.h"
#include "support/virtual_clock.h"

namespace {

using oru::SerialDevice;
using oru::SerialSettings;
using oru::sim::EchoFault;
using oru::sim::Programmer;
using oru::sim::StatusFault;
using oru::testing::ScopedPlatform;
using oru::testing::VirtualClock;
using Bytes = std::vector<std::uint8_t>;

constexpr SerialSettings kSettings{19200, 3};  // as the library opens the port
constexpr SerialSettings kNoWait{19200, 0};    // reads that only look
constexpr std::uint64_t kFrameUs = 521;        // one 8N1 frame at 19200 baud

// A file name under the test temporary directory, removed at the end.
class TempFile {
 public:
  explicit TempFile(const std::string& stem)
      : path_(std::filesystem::temp_directory_path() /
              (stem + "-" + std::to_string(getpid()) + ".vcd")) {}
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }
  std::string Read() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
};

class SimProgrammerTest : public ::testing::Test {
 protected:
  void SetUp() override { oru::sim::ResetAll(); }
  void TearDown() override { oru::sim::ResetAll(); }

  // Opens config's programmer, with its writes logged; fails the test when
  // it does not open.
  std::unique_ptr<SerialDevice> Open(const std::string& config,
                                     const SerialSettings& settings = kSettings) {
    auto port = oru::sim::OpenSimulatedPort(config, settings);
    EXPECT_NE(port, nullptr) << config;
    if (port) oru::sim::Find(config)->logWrites = true;
    return port;
  }

  static void Send(SerialDevice& port, Bytes bytes) {
    ASSERT_EQ(port.Write(bytes.data(), static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
  }

  static bool Dsr(SerialDevice& port) { return (port.ModemStatus() & oru::kModemDsr) != 0; }
  static bool Cts(SerialDevice& port) { return (port.ModemStatus() & oru::kModemCts) != 0; }

  VirtualClock clock;
  ScopedPlatform platform{clock};
};

TEST_F(SimProgrammerTest, ConfigLines) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"none", true},
      {"none,echo=none", true},
      {"none,echo=wrong,status=off,held=0", true},
      {"none,held=1,status=on,echo=late", true},
      {"none,trace=/tmp/x.vcd", true},
      {"", false},
      {"nothing", false},
      {"NONE", false},
      {",none", false},
      {"none,", false},
      {"none,echo", false},
      {"none,echo=", false},
      {"none,=late", false},
      {"none,echo=maybe", false},
      {"none,status=1", false},
      {"none,held=yes", false},
      {"none,echo=none,echo=late", false},
      {"none,image=chip.bin", false},  // a key the empty socket does not take
      {"none,colour=blue", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oru::sim::ParseSimConfig(c.text).has_value(), c.valid) << c.text;
    if (!c.valid) {
      EXPECT_EQ(oru::sim::OpenSimulatedPort(c.text, kSettings), nullptr) << c.text;
    }
  }
  const auto config = oru::sim::ParseSimConfig("none,held=1,status=on,echo=late");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->part->name, "none");
  EXPECT_EQ(config->faults.echo, EchoFault::kLate);
  EXPECT_EQ(config->faults.status, StatusFault::kOn);
  EXPECT_TRUE(config->faults.held);
  EXPECT_TRUE(config->trace.empty());
}

// The config line is the user's: an open it refuses says, in one line on
// standard error, which word is wrong.
TEST_F(SimProgrammerTest, MalformedLineNamesTheWrongWordOnStandardError) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string folder = ::testing::TempDir();  // no image: not a regular file
  const Case cases[] = {
      {"24c02,bogus=1", "unknown key 'bogus'"},
      {"24c99", "unknown part '24c99'"},
      {"none,echo=maybe", "bad value for echo: 'maybe'"},
      {"none,echo=none,echo=late", "key given twice: 'echo'"},
      {"none,echo", "no key=value in 'echo'"},
      {"none,echo=", "no value for 'echo'"},
      {"24c02,addr=9", "bad value for addr: '9'"},
      {"93c46,org=12", "bad value for org: '12'"},
      {"93c46,busy=-1", "bad value for busy: '-1'"},
      {"24c02,image=" + folder, "image '" + folder + "' is unreadable or not 256 bytes"},
      {"none,trace=/nonexistent/dir/t.vcd", "cannot write the trace '/nonexistent/dir/t.vcd'"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(oru::sim::OpenSimulatedPort(c.text, kSettings), nullptr) << c.text;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "oruapi: sim: " + c.message + "\n");
  }
  ::testing::internal::CaptureStderr();
  EXPECT_NE(oru::sim::OpenSimulatedPort("none", kSettings), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a good line says nothing";
}

TEST_F(SimProgrammerTest, UnwritableTraceFailsTheOpen) {
  EXPECT_EQ(oru::sim::OpenSimulatedPort("none,trace=/nonexistent/dir/t.vcd", kSettings), nullptr);
  EXPECT_EQ(oru::sim::Find("none,trace=/nonexistent/dir/t.vcd"), nullptr);
}

// The probe as the library makes it: purge, CmdProbe, 30 ms, then reads.
TEST_F(SimProgrammerTest, ProbeEchoAndItsFaults) {
  struct Case {
    const char* config;
    std::vector<int> reads;  // successive reads 30 ms after the probe
  };
  const Case cases[] = {
      {"none", {0x78, -1}},
      {"none,echo=none", {-1, -1}},
      {"none,echo=wrong", {oru::sim::kWrongEchoByte, 0x78, -1}},
      {"none,echo=late", {-1, -1}},
  };
  for (const Case& c : cases) {
    auto port = Open(c.config);
    port->Purge();
    Send(*port, {0x78});
    clock.SleepMs(30);
    for (int expected : c.reads) EXPECT_EQ(port->ReadByte(), expected) << c.config;
  }
}

TEST_F(SimProgrammerTest, LateEchoArrivesWellAfterTheReadWindow) {
  auto port = Open("none,echo=late");
  Send(*port, {0x78});
  clock.SleepMs(33);
  EXPECT_EQ(port->ReadByte(), -1);
  clock.SleepMs(static_cast<std::uint32_t>(oru::sim::kLateEchoUs / 1000));
  EXPECT_EQ(port->ReadByte(), 0x78);
}

TEST_F(SimProgrammerTest, EchoTakesAFrameEachWay) {
  auto port = Open("none", kNoWait);
  Send(*port, {0x78});
  clock.Advance(2 * kFrameUs - 100);
  EXPECT_EQ(port->ReadByte(), -1);
  clock.Advance(100);
  EXPECT_EQ(port->ReadByte(), 0x78);
  EXPECT_EQ(clock.sleeps(), 0);
}

TEST_F(SimProgrammerTest, ReadWaitsOnThePlatformClock) {
  auto port = Open("none,echo=none");
  EXPECT_EQ(port->ReadByte(), -1);
  EXPECT_EQ(clock.sleptMs(), 3u);  // the whole time-out, in one sleep
  EXPECT_EQ(clock.sleeps(), 1);

  // A read made while the echo is on its way waits for it.
  Programmer& programmer = *oru::sim::Find("none,echo=none");
  programmer.faults.echo = EchoFault::kNormal;
  Send(*port, {0x78});
  EXPECT_EQ(port->ReadByte(), 0x78);
  EXPECT_LE(clock.sleptMs(), 3u + 2u);
}

TEST_F(SimProgrammerTest, StatusLineAnswersSelectCommandsAfterTheirFrame) {
  struct Case {
    const char* name;
    Bytes before;  // commands settled first
    std::uint8_t command;
    bool dsrAfter;  // once the command has arrived
    bool select;
  };
  const Case cases[] = {
      {"assert", {}, 0x55, false, true},
      {"release", {0x55}, 0xFF, true, false},
      {"probe", {0x55}, 0x78, true, false},
      {"assert twice", {0x55}, 0x55, false, true},
  };
  for (const Case& c : cases) {
    oru::sim::ResetAll();
    auto port = Open("none");
    for (std::uint8_t command : c.before) Send(*port, {command});
    clock.SleepMs(10);
    const bool dsrBefore = Dsr(*port);
    Send(*port, {c.command});
    EXPECT_EQ(Dsr(*port), dsrBefore) << c.name << ": a poll right after the write";
    clock.Advance(kFrameUs);
    EXPECT_EQ(Dsr(*port), c.dsrAfter) << c.name;
    EXPECT_EQ(oru::sim::Find("none")->pins().select, c.select) << c.name;
  }
}

TEST_F(SimProgrammerTest, StatusFaultsHoldTheLine) {
  auto port = Open("none,status=on");
  Programmer& programmer = *oru::sim::Find("none,status=on");
  Send(*port, {0x55});
  clock.SleepMs(10);
  EXPECT_TRUE(Dsr(*port));
  EXPECT_TRUE(programmer.pins().select);  // the select acts; only its answer is lost

  programmer.faults.status = StatusFault::kOff;
  Send(*port, {0xFF});
  clock.SleepMs(10);
  EXPECT_FALSE(Dsr(*port));

  programmer.faults.status = StatusFault::kNormal;
  EXPECT_TRUE(Dsr(*port));
}

TEST_F(SimProgrammerTest, AuxCommandsAreTwoBytesOfOneWrite) {
  struct Case {
    std::vector<Bytes> writes;
    bool aux;
    char mode;
  };
  const Case cases[] = {
      {{{0x61}}, false, 'a'},
      {{{0x65}}, false, 'e'},
      {{{0x61, 0x61}}, true, 0},
      {{{0x61, 0x61}, {0x61, 0x65}}, false, 0},
      {{{0x61}, {0x61}}, false, 'a'},
      {{{0x61}, {0x65}}, false, 'e'},
      {{{0x61, 0x61, 0x61}}, true, 'a'},
      {{{0x61, 0x61}, {0x65}}, true, 'e'},
  };
  for (const Case& c : cases) {
    oru::sim::ResetAll();
    auto port = Open("none");
    for (const Bytes& write : c.writes) Send(*port, write);
    clock.SleepMs(10);
    ASSERT_TRUE(Dsr(*port));  // none of them selects
    const Programmer& programmer = *oru::sim::Find("none");
    EXPECT_EQ(programmer.pins().aux, c.aux) << ::testing::PrintToString(c.writes);
    EXPECT_EQ(programmer.pins().mode, c.mode) << ::testing::PrintToString(c.writes);
  }
}

// Through the library's channel: DTR/RTS asserted are bus levels low, and in
// the empty socket the returning line follows the master's data.
TEST_F(SimProgrammerTest, LineSensesThroughTheChannel) {
  setenv("ORUAPI_COM7", "sim:none", 1);
  oru::CommPort comm;
  comm.portNumber = 7;
  comm.baudRate = 19200;
  ASSERT_TRUE(comm.Open());
  const Programmer& programmer = *oru::sim::Find("none");

  struct Case {
    bool dtr, rts;
    bool clock, data, cts;
  };
  const Case cases[] = {
      {false, false, true, true, false},
      {true, false, false, true, false},
      {false, true, true, false, true},
      {true, true, false, false, true},
  };
  for (const Case& c : cases) {
    comm.SetDtr(c.dtr);
    comm.SetRts(c.rts);
    EXPECT_EQ(programmer.pins().clock, c.clock);
    EXPECT_EQ(programmer.pins().data, c.data);
    EXPECT_EQ(comm.CtsOn(), c.cts);
    EXPECT_TRUE(comm.DsrOn());
  }
  comm.Close();
  EXPECT_TRUE(programmer.pins().clock);  // closing clears both: the bus idles high
  EXPECT_TRUE(programmer.pins().data);
}

TEST_F(SimProgrammerTest, OpeningAssertsBothOutputs) {
  auto port = Open("none");
  const Programmer& programmer = *oru::sim::Find("none");
  EXPECT_FALSE(programmer.pins().clock);
  EXPECT_FALSE(programmer.pins().data);
  EXPECT_TRUE(Cts(*port));
}

TEST_F(SimProgrammerTest, ProgrammerStaysPluggedInAcrossOpens) {
  auto port = Open("none");
  Send(*port, {0x55});
  port.reset();  // closed right after the write: the byte still arrives
  clock.SleepMs(10);
  port = Open("none");
  EXPECT_FALSE(Dsr(*port));  // still selected
  const auto programmer = oru::sim::Find("none");
  ASSERT_NE(programmer, nullptr);
  EXPECT_EQ(programmer->observed.counts.opens, 2u);
  EXPECT_EQ(programmer->observed.counts.closes, 1u);
  EXPECT_EQ(programmer->observed.Bytes(), Bytes{0x55});

  port.reset();
  oru::sim::ResetAll();
  EXPECT_EQ(oru::sim::Find("none"), nullptr);
  port = Open("none");
  EXPECT_TRUE(Dsr(*port));  // a new programmer
}

TEST_F(SimProgrammerTest, OneOpenAtATime) {
  auto first = Open("none");
  EXPECT_EQ(oru::sim::OpenSimulatedPort("none", kSettings), nullptr);
  auto other = Open("none,echo=none");  // another programmer
  first.reset();
  EXPECT_NE(oru::sim::OpenSimulatedPort("none", kSettings), nullptr);
}

TEST_F(SimProgrammerTest, HeldPortDoesNotOpen) {
  EXPECT_EQ(oru::sim::OpenSimulatedPort("none,held=1", kSettings), nullptr);
  const auto programmer = oru::sim::Find("none,held=1");
  ASSERT_NE(programmer, nullptr);
  programmer->faults.held = false;
  auto port = Open("none,held=1");
  programmer->faults.held = true;  // an open port stays open
  EXPECT_TRUE(Dsr(*port));
}

TEST_F(SimProgrammerTest, CountsEveryOperationAndKeepsWriteBoundaries) {
  auto port = Open("none");
  port->Purge();
  port->SetDtr(true);
  port->SetDtr(true);  // the same level still costs a call
  port->SetRts(false);
  port->ModemStatus();
  port->ReadByte();
  Send(*port, {0x61, 0x65});
  Send(*port, {0x55});
  const auto& observed = oru::sim::Find("none")->observed;
  EXPECT_EQ(observed.counts.purge, 1u);
  EXPECT_EQ(observed.counts.setDtr, 2u);
  EXPECT_EQ(observed.counts.setRts, 1u);
  EXPECT_EQ(observed.counts.modemStatus, 1u);
  EXPECT_EQ(observed.counts.readByte, 1u);
  EXPECT_EQ(observed.counts.write, 2u);
  ASSERT_EQ(observed.writes.size(), 2u);
  EXPECT_EQ(observed.writes[0].bytes, (Bytes{0x61, 0x65}));
  EXPECT_EQ(observed.writes[1].bytes, Bytes{0x55});
  // Consecutive operations, one clock step apart.
  EXPECT_EQ(observed.writes[1].us - observed.writes[0].us, 20u);
}

TEST_F(SimProgrammerTest, EventLogRecordsChangesWithTheirTimes) {
  auto port = Open("none");
  Programmer& programmer = *oru::sim::Find("none");
  programmer.observed.logEvents = true;
  const std::uint64_t start = clock.NowUs();
  port->SetRts(false);  // data high: CTS goes off with it
  Send(*port, {0x55});
  clock.SleepMs(10);
  port->ModemStatus();

  using oru::sim::Signal;
  const std::uint64_t arrival = start + 40 + kFrameUs;
  const std::vector<std::tuple<std::uint64_t, Signal, bool>> expected = {
      {start + 20, Signal::kRts, false},
      {start + 20, Signal::kCts, false},
      {arrival, Signal::kSelect, true},
      {arrival, Signal::kDsr, false},
  };
  std::vector<std::tuple<std::uint64_t, Signal, bool>> events;
  for (const auto& e : programmer.observed.events) events.emplace_back(e.us, e.signal, e.level);
  EXPECT_EQ(events, expected);
}

TEST_F(SimProgrammerTest, PurgeDropsOnlyWhatHasArrived) {
  auto port = Open("none", kNoWait);
  Send(*port, {0x78});
  clock.SleepMs(2);
  port->Purge();
  EXPECT_EQ(port->ReadByte(), -1);

  Send(*port, {0x78});
  port->Purge();  // the echo is still on its way
  clock.SleepMs(2);
  EXPECT_EQ(port->ReadByte(), 0x78);
}

// A long-running client makes thousands of writes: unless a test asks for
// them, they are counted and not kept.
TEST_F(SimProgrammerTest, WritesAreKeptOnlyWhenAsked) {
  auto port = oru::sim::OpenSimulatedPort("none", kSettings);
  ASSERT_NE(port, nullptr);
  for (int i = 0; i < 100; ++i) Send(*port, {0x78});
  const auto& observed = oru::sim::Find("none")->observed;
  EXPECT_EQ(observed.counts.write, 100u);
  EXPECT_TRUE(observed.writes.empty());
  EXPECT_TRUE(observed.events.empty());
}

TEST_F(SimProgrammerTest, ClosingLosesRepliesOnTheirWay) {
  auto port = Open("none", kNoWait);
  Send(*port, {0x78});
  clock.SleepMs(2);
  port.reset();
  port = Open("none", kNoWait);
  EXPECT_EQ(port->ReadByte(), -1);
}

TEST_F(SimProgrammerTest, AnotherBitRateIsNotHeard) {
  auto port = Open("none", SerialSettings{9600, 3});
  Send(*port, {0x55});
  Send(*port, {0x78});
  clock.SleepMs(30);
  EXPECT_EQ(port->ReadByte(), -1);
  EXPECT_TRUE(Dsr(*port));
  EXPECT_EQ(oru::sim::Find("none")->observed.Bytes(), (Bytes{0x55, 0x78}));
}

// A part that records what it is driven with, pulls the returning line low
// on request and adds one signal of its own to the trace.
class RecordingPart final : public oru::sim::Part {
 public:
  void Drive(const oru::sim::Pins& pins, std::uint64_t nowUs) override {
    seen.push_back({pins, nowUs});
    Trace(0, pins.select, nowUs);
  }
  bool DataIn(std::uint64_t) override { return !pullDown && seen.back().pins.data; }
  std::vector<std::string> TraceSignals() const override { return {"cs"}; }

  struct Seen {
    oru::sim::Pins pins;
    std::uint64_t us;
  };
  std::vector<Seen> seen;
  bool pullDown = false;
};

TEST_F(SimProgrammerTest, PartSeesPinsAtArrivalAndDrivesTheReturningLine) {
  auto owned = std::make_unique<RecordingPart>();
  RecordingPart& part = *owned;
  Programmer programmer(std::move(owned), {}, nullptr);
  ASSERT_EQ(part.seen.size(), 1u);  // powered up with the pins idle
  EXPECT_TRUE(part.seen[0].pins.clock && part.seen[0].pins.data && !part.seen[0].pins.select);

  ASSERT_TRUE(programmer.Open(kSettings));
  const std::uint64_t written = clock.NowUs() + 20;
  const std::uint8_t command = 0x55;
  programmer.Write(&command, 1);
  clock.SleepMs(1);
  programmer.Update();
  EXPECT_TRUE(part.seen.back().pins.select);
  EXPECT_EQ(part.seen.back().us, written + kFrameUs);

  programmer.SetRts(false);  // master's data released high
  EXPECT_EQ(programmer.ModemStatus() & oru::kModemCts, 0u);
  part.pullDown = true;  // the part holds the line low
  EXPECT_NE(programmer.ModemStatus() & oru::kModemCts, 0u);
  programmer.Close();
}

// Times of a VCD body, in order.
std::vector<std::uint64_t> VcdTimes(const std::string& text) {
  std::vector<std::uint64_t> times;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '#') times.push_back(std::stoull(line.substr(1)));
  return times;
}

TEST_F(SimProgrammerTest, TraceIsAVcdWithStrictlyLaterTimes) {
  VirtualClock still(1'000'000, 0);  // port operations take no time
  ScopedPlatform stillPlatform(still);
  TempFile file("oruapi-sim-trace");
  const std::string config = "none,trace=" + file.path();
  auto port = Open(config);
  port->SetDtr(false);
  port->SetRts(false);
  port->SetDtr(true);
  Send(*port, {0x55});
  still.SleepMs(1);
  port->ModemStatus();
  port.reset();          // the file is complete once the port closes
  oru::sim::ResetAll();  // and the programmer lets go of it, before it is removed

  const std::string text = file.Read();
  EXPECT_NE(text.find("$timescale 1 us $end"), std::string::npos);
  for (const char* name : {" dtr $end", " rts $end", " cts $end", " dsr $end"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_NE(text.find("$enddefinitions $end"), std::string::npos);
  const std::vector<std::uint64_t> times = VcdTimes(text);
  ASSERT_GE(times.size(), 8u);  // open, 3 lines with CTS, select, close
  EXPECT_EQ(times[0], 0u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << i;
}

TEST_F(SimProgrammerTest, PartSignalsJoinTheTrace) {
  TempFile file("oruapi-sim-part-trace");
  auto trace = oru::sim::VcdTrace::Create(file.path());
  ASSERT_NE(trace, nullptr);
  {
    Programmer programmer(std::make_unique<RecordingPart>(), {}, std::move(trace));
    ASSERT_TRUE(programmer.Open(kSettings));
    const std::uint8_t command = 0x55;
    programmer.Write(&command, 1);
    clock.SleepMs(1);
    programmer.Close();
  }
  const std::string text = file.Read();
  EXPECT_NE(text.find("$var wire 1 % cs $end"), std::string::npos) << text;
  EXPECT_NE(text.find("\n0%\n"), std::string::npos);  // idle at power-up
  EXPECT_NE(text.find("\n1%\n"), std::string::npos);  // selected
}

}  // namespace
