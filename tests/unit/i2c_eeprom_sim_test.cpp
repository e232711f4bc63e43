// The emulated 24xx EEPROMs of the simulated programmer, driven through the
// library's I2C exports and sequences on the virtual clock: the family's
// geometry, device addressing, the write cycle, the address counter, image
// files, faults and config keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "i2c/i2c_signalling.h"
#include "oruapi.h"
#include "sim/parts/eeprom_24xx.h"
#include "sim/sim_serial.h"
#include "support/sim_port.h"

namespace oru {
namespace {

using testing::SimFixture;
using testing::SimPort;
using Bytes = std::vector<std::uint8_t>;

sim::Eeprom24xx& PartOf(SimPort& port) {
  return dynamic_cast<sim::Eeprom24xx&>(port.programmer().part());
}

// A powered part on COM1 (external power: the bus is the only traffic).
class EepromTest : public SimFixture {
 protected:
  void PowerOn(const std::string& config, int wordAddress = 0) {
    com1.emplace(1, config);
    I2cSetup(wordAddress, 1, 0, 0);
    ASSERT_EQ(I2cPowerOn(1), 1);
  }
  sim::Eeprom24xx& part() { return PartOf(*com1); }

  std::optional<SimPort> com1;  // the port of the part under test
};

// --- The family ---------------------------------------------------------------

struct GeometryCase {
  const char* name;
  std::uint32_t size, pageSize;
  int wordAddress;             // two address bytes
  std::uint32_t writeCycleMs;  // the longest the datasheets give
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class GeometryTest : public EepromTest, public ::testing::WithParamInterface<GeometryCase> {};

// One byte more than a page, written at the last page, wraps onto the page's
// first byte; a read from there rolls over at the end of memory to address 0.
// The address bits above the address bytes travel as block select bits in
// the device address (24c04..24c16, 24c1024 and up).
TEST_P(GeometryTest, LastPageWrapsAndReadingRollsOverToZero) {
  const GeometryCase& c = GetParam();
  PowerOn(c.name, c.wordAddress);
  ASSERT_EQ(part().memory().size(), c.size);
  part().memory()[0] = 0xA5;
  part().memory()[1] = 0x5A;
  const std::uint32_t last = c.size - c.pageSize;
  const int device = 0xA0 | (static_cast<int>((last >> (c.wordAddress != 0 ? 16 : 8)) << 1) & 0x0E);
  Bytes data(c.pageSize + 1);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);

  ASSERT_EQ(I2cWrite(device, static_cast<int>(last), data.data(), static_cast<int>(data.size())),
            static_cast<int>(data.size()));
  clock.SleepMs(c.writeCycleMs);
  Bytes back(c.pageSize + 2);
  ASSERT_EQ(I2cRead(device, static_cast<int>(last), back.data(), static_cast<int>(back.size())),
            static_cast<int>(back.size()));

  Bytes expected(data.begin() + 1, data.end() - 1);  // 2 .. page
  expected.insert(expected.begin(), data.back());    // the extra byte, wrapped
  expected.insert(expected.end(), {0xA5, 0x5A});     // rolled over to address 0
  EXPECT_EQ(back, expected);
  EXPECT_EQ(part().memory()[last - 1], 0xFF) << "nothing below the page was written";
}

INSTANTIATE_TEST_SUITE_P(
    Parts, GeometryTest,
    ::testing::Values(
        GeometryCase{"24c00", 16, 1, 0, 4}, GeometryCase{"24c01", 128, 8, 0, 5},
        GeometryCase{"24c02", 256, 8, 0, 5}, GeometryCase{"24c04", 512, 16, 0, 5},
        GeometryCase{"24c08", 1024, 16, 0, 5}, GeometryCase{"24c16", 2048, 16, 0, 5},
        GeometryCase{"24c32", 4096, 32, 1, 10}, GeometryCase{"24c64", 8192, 32, 1, 10},
        GeometryCase{"24c128", 16384, 64, 1, 5}, GeometryCase{"24c256", 32768, 64, 1, 5},
        GeometryCase{"24c512", 65536, 128, 1, 5}, GeometryCase{"24c1024", 131072, 256, 1, 5},
        GeometryCase{"24m01", 131072, 256, 1, 5}, GeometryCase{"24m02", 262144, 256, 1, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// Which device addresses a part answers: its pins A2..A0 (addr=N) where the
// part has them, any block select bits, and nothing else.
TEST_F(EepromTest, AnswersOnlyItsOwnDeviceAddresses) {
  struct Case {
    const char* config;
    std::vector<int> answered;
  };
  const Case cases[] = {
      {"24c02", {0xA0}},
      {"24c02,addr=5", {0xAA}},
      {"24c04,addr=2", {0xA4, 0xA6}},  // A2 A1 = 01, P0 free
      {"24c04,addr=3", {0xA4, 0xA6}},  // a 24c04 has no A0 pin
      {"24c08,addr=4", {0xA8, 0xAA, 0xAC, 0xAE}},
      {"24c16,addr=7", {0xA0, 0xA2, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE}},
      {"24c512,addr=6", {0xAC}},
      {"24c00,addr=5", {0xA0, 0xA2, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE}},  // no pins
      {"24c1024,addr=6", {0xAC, 0xAE}},                                    // A2 A1, P0 free
      {"24m02,addr=5", {0xA8, 0xAA, 0xAC, 0xAE}},                          // A2, P1 P0 free
  };
  for (const Case& c : cases) {
    sim::ResetAll();
    const std::string config = c.config;
    const bool twoBytes =
        config.starts_with("24c512") || config.starts_with("24c1024") || config.starts_with("24m");
    PowerOn(c.config, twoBytes ? 1 : 0);
    std::vector<int> answered;
    for (int device = 0x00; device <= 0xFE; device += 2)
      if (I2cReadByte(device, 0) != -1) answered.push_back(device);
    EXPECT_EQ(answered, c.answered) << c.config;
    I2cPowerOff();
  }
}

// --- Write cycle and address counter ----------------------------------------

// The write cycle starts at the STOP and lasts 5 ms; the cells change at its
// end, and until then the part answers nothing.
TEST_F(EepromTest, WriteCycleRunsFiveMillisecondsFromTheStop) {
  PowerOn("24c02");
  ASSERT_EQ(I2cWriteByte(0xA0, 0x10, 0x42), 1);
  const std::uint64_t stop = clock.NowUs();  // the stop was the last port call
  EXPECT_TRUE(part().Busy(stop + 4999));
  EXPECT_EQ(part().memory()[0x10], 0xFF);
  EXPECT_FALSE(part().Busy(stop + 5000));
  EXPECT_EQ(part().memory()[0x10], 0x42);
}

TEST_F(EepromTest, StartBeforeTheStopWritesNothing) {
  PowerOn("24c02");
  I2cStart();
  I2cSendByte(0xA0);
  EXPECT_EQ(I2cGetAck(), 1);
  I2cSendByte(0x10);
  EXPECT_EQ(I2cGetAck(), 1);
  I2cSendByte(0x99);
  EXPECT_EQ(I2cGetAck(), 1);
  I2cStart();
  I2cStop();
  EXPECT_FALSE(part().Busy(clock.NowUs()));
  EXPECT_EQ(part().memory()[0x10], 0xFF);
}

// A read with no address phase continues from the internal counter: one
// past the last byte read, or written.
TEST_F(EepromTest, CurrentAddressReadContinuesFromTheCounter) {
  PowerOn("24c02");
  part().memory()[0x21] = 0x21;
  part().memory()[0x22] = 0x22;
  const auto currentAddressRead = [] {
    I2cStart();
    I2cSendByte(0xA1);
    EXPECT_EQ(I2cGetAck(), 1);
    const std::int32_t byte = I2cRecvByte();
    I2cSendAck(1);
    I2cStop();
    return byte;
  };
  ASSERT_EQ(I2cReadByte(0xA0, 0x20), 0xFF);
  EXPECT_EQ(currentAddressRead(), 0x21);
  EXPECT_EQ(currentAddressRead(), 0x22);

  ASSERT_EQ(I2cWriteByte(0xA0, 0x40, 0x44), 1);
  clock.SleepMs(5);
  part().memory()[0x41] = 0x41;
  EXPECT_EQ(currentAddressRead(), 0x41);
}

// --- Faults -----------------------------------------------------------------

TEST_F(EepromTest, FaultsSwitchOnTheLivePart) {
  PowerOn("24c02");
  part().faults.absent = true;
  EXPECT_EQ(I2cReadByte(0xA0, 0), -1);
  part().faults.absent = false;
  EXPECT_EQ(I2cReadByte(0xA0, 0), 0xFF);

  part().faults.acksLeft = 3;  // device, address, device for reading
  EXPECT_EQ(I2cReadWord(0xA0, 0), 0xFFFF);
  EXPECT_EQ(I2cReadByte(0xA0, 0), -1);
  part().faults.acksLeft = -1;

  part().faults.cyclesLeft = 1;
  ASSERT_EQ(I2cWriteByte(0xA0, 0, 0x12), 1);
  clock.SleepMs(5);
  ASSERT_EQ(I2cWriteByte(0xA0, 1, 0x34), 1);
  clock.SleepMs(1000);
  EXPECT_EQ(I2cReadByte(0xA0, 0), -1) << "the second write cycle never ends";
  part().faults.cyclesLeft = -1;
  EXPECT_EQ(I2cReadWord(0xA0, 0), 0x3412);
}

// --- Image file -------------------------------------------------------------

class ImageTest : public EepromTest {
 protected:
  ImageTest()
      : dir(std::filesystem::temp_directory_path() /
            ("oruapi-i2c-image-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir);
  }
  ~ImageTest() override {
    com1.reset();
    sim::ResetAll();
    std::filesystem::remove_all(dir);
  }

  std::string Image() const { return (dir / "chip.bin").string(); }
  Bytes ReadFile() const {
    std::ifstream in(Image(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(const Bytes& bytes) const {
    std::ofstream out(Image(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path dir;  // removed with everything in it
};

TEST_F(ImageTest, AbsentImageStartsErasedAndAppearsAtTheFirstCompletedWrite) {
  PowerOn("24c02,image=" + Image());
  EXPECT_EQ(I2cReadByte(0xA0, 0x33), 0xFF);
  ASSERT_EQ(I2cWriteByte(0xA0, 0x33, 0x5C), 1);
  EXPECT_FALSE(std::filesystem::exists(Image())) << "written at the end of the cycle";
  clock.SleepMs(5);
  com1->programmer().Update();

  Bytes expected(256, 0xFF);
  expected[0x33] = 0x5C;
  EXPECT_EQ(ReadFile(), expected);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
      << "no temporary file left beside it";
}

TEST_F(ImageTest, ExistingImageIsLoadedAndReplacedAfterEachWrite) {
  Bytes image(512);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  WriteFile(image);
  PowerOn("24c04,image=" + Image());
  EXPECT_EQ(I2cReadByte(0xA2, 0x05), image[0x105]);
  ASSERT_EQ(I2cWriteWord(0xA2, 0x05, 0xBEEF), 2);
  clock.SleepMs(5);
  EXPECT_EQ(I2cReadWord(0xA2, 0x05), 0xBEEF);
  image[0x105] = 0xEF;
  image[0x106] = 0xBE;
  EXPECT_EQ(ReadFile(), image);
}

TEST_F(ImageTest, ImageOfTheWrongSizeKeepsThePortClosed) {
  WriteFile(Bytes(255, 0));
  const std::string config = "24c02,image=" + Image();
  EXPECT_EQ(sim::OpenSimulatedPort(config, SerialSettings{19200, 3}), nullptr);
  setenv("ORUAPI_COM1", ("sim:" + config).c_str(), 1);
  EXPECT_EQ(I2cPowerOn(1), 0);
  setenv("ORUAPI_COM1", "/nonexistent/oruapi-test-COM1", 1);
}

// --- Config keys ------------------------------------------------------------

TEST(EepromConfig, KeysAndValues) {
  struct Case {
    const char* text;
    bool opens;
  };
  const Case cases[] = {
      {"24c02", true},
      {"24c512,addr=7,absent=0,ackbytes=0,busy=0", true},
      {"24c02,busy=3", true},
      {"24c16,addr=0", true},
      {"24c02,addr=8", false},
      {"24c02,addr=-1", false},
      {"24c02,addr=1x", false},
      {"24c02,absent=2", false},
      {"24c02,busy=yes", false},
      {"24c02,busy=-1", false},
      {"24c02,ackbytes=-1", false},
      {"24c02,org=8", false},
      {"24c03", false},
      {"24C02", false},
      {"24c02,image=/nonexistent/dir/chip.bin", true},  // absent: made at the first write
  };
  for (const Case& c : cases) {
    sim::ResetAll();
    const auto port = sim::OpenSimulatedPort(c.text, SerialSettings{19200, 3});
    EXPECT_EQ(port != nullptr, c.opens) << c.text;
  }
  sim::ResetAll();
}

}  // namespace
}  // namespace oru
