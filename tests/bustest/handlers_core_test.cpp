// The panel's handlers on their own (handlers.h): the ten exports are
// defined here and record each call, so every argument, the pause after
// each write and what a read shows can be set against what the library
// answered, including answers a simulated part does not give (a short read,
// bytes left in the buffer by a refused one).
#include <gtest/gtest.h>
#include <oruapi.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "handlers.h"

namespace {

struct Library {
  std::vector<std::string> calls;  // each call and pause, in order
  std::string readData;            // what a read puts in the buffer (up to its count)
  std::int32_t readReturns = 0;    // what a read returns
};
Library library;

std::string Hex(const std::uint8_t* data, std::int32_t count) {
  std::string text;
  for (std::int32_t i = 0; i < count; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%s%02x", i == 0 ? "" : " ", data[i]);
    text += byte;
  }
  return "[" + text + "]";
}

void Record(const std::string& call) { library.calls.push_back(call); }

std::int32_t Read(std::uint8_t* buffer, std::int32_t count) {
  for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(library.readData.size()); ++i)
    buffer[i] = static_cast<std::uint8_t>(library.readData[i]);
  return library.readReturns;
}

void RecordPause() { Record("pause"); }

}  // namespace

extern "C" {
void I2cSetup(int32_t a, int32_t b, int32_t c, int32_t d) {
  Record("I2cSetup(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
         std::to_string(d) + ")");
}
int32_t I2cPowerOn(int32_t port) {
  Record("I2cPowerOn(" + std::to_string(port) + ")");
  return 1;
}
int32_t I2cPowerOff(void) {
  Record("I2cPowerOff()");
  return 1;
}
int32_t I2cRead(int32_t device, int32_t memory, uint8_t* buffer, int32_t count) {
  Record("I2cRead(" + std::to_string(device) + "," + std::to_string(memory) + ",*," +
         std::to_string(count) + ")");
  return Read(buffer, count);
}
int32_t I2cWrite(int32_t device, int32_t memory, const uint8_t* data, int32_t count) {
  Record("I2cWrite(" + std::to_string(device) + "," + std::to_string(memory) + "," +
         Hex(data, count) + "," + std::to_string(count) + ")");
  return count;
}
void MwSetup(int32_t a, int32_t b, int32_t c, int32_t d) {
  Record("MwSetup(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
         std::to_string(d) + ")");
}
int32_t MwPowerOn(int32_t port) {
  Record("MwPowerOn(" + std::to_string(port) + ")");
  return 1;
}
int32_t MwPowerOff(void) {
  Record("MwPowerOff()");
  return 1;
}
int32_t MwRead(int32_t address, uint8_t* buffer, int32_t count) {
  Record("MwRead(" + std::to_string(address) + ",*," + std::to_string(count) + ")");
  return Read(buffer, count);
}
int32_t MwWrite(int32_t address, const uint8_t* data, int32_t count) {
  Record("MwWrite(" + std::to_string(address) + "," + Hex(data, count) + "," +
         std::to_string(count) + ")");
  return count;
}
}  // extern "C"

namespace {

using Calls = std::vector<std::string>;

class HandlersCore : public ::testing::Test {
 protected:
  void SetUp() override { library = {}; }
};

TEST_F(HandlersCore, PowerButtonsPassTheCheckBoxAndCom1) {
  bustest::I2cPowerOnClick(false);
  bustest::I2cPowerOnClick(true);
  bustest::I2cPowerOffClick();
  bustest::MwPowerOnClick(false);
  bustest::MwPowerOnClick(true);
  bustest::MwPowerOffClick();
  EXPECT_EQ(library.calls,
            (Calls{"I2cSetup(0,0,0,0)", "I2cPowerOn(1)", "I2cSetup(0,1,0,0)", "I2cPowerOn(1)",
                   "I2cPowerOff()", "MwSetup(6,0,0,0)", "MwPowerOn(1)", "MwSetup(6,0,0,1)",
                   "MwPowerOn(1)", "MwPowerOff()"}));
}

// Writes with a pause after each call (I2C one byte, Microwire a pair).
Calls I2cWrites(const std::string& text) {
  Calls calls;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    calls.push_back("I2cWrite(160," + std::to_string(i) + "," + Hex(&byte, 1) + ",1)");
    calls.push_back("pause");
  }
  return calls;
}

Calls MwWrites(std::string text) {
  Calls calls;
  const std::size_t length = text.size();
  text.push_back('\0');  // the terminating zero byte ends an odd text's last pair
  for (std::size_t i = 0; i < length; i += 2) {
    const std::uint8_t pair[] = {static_cast<std::uint8_t>(text[i]),
                                 static_cast<std::uint8_t>(text[i + 1])};
    calls.push_back("MwWrite(" + std::to_string(i) + "," + Hex(pair, 2) + ",2)");
    calls.push_back("pause");
  }
  return calls;
}

struct WriteCase {
  const char* name;
  std::string text;     // Edit2's bytes
  std::string written;  // the bytes the calls carry
};

class WriteButtons : public HandlersCore, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteButtons, WriteTheTextsBytesFromAddressZero) {
  const WriteCase& c = GetParam();
  bustest::I2cWriteClick(c.text, RecordPause);
  EXPECT_EQ(library.calls, I2cWrites(c.written));
  library.calls.clear();
  bustest::MwWriteClick(c.text, RecordPause);
  EXPECT_EQ(library.calls, MwWrites(c.written));
}

const std::string k127(127, 'a');
INSTANTIATE_TEST_SUITE_P(
    Texts, WriteButtons,
    ::testing::Values(WriteCase{"Empty", "", ""},  // no call at all
                      WriteCase{"StartUpText", "Edit2", "Edit2"},
                      WriteCase{"EvenLength", "AB", "AB"},
                      // Shift-JIS "日本": two double-byte characters, split as their bytes lie.
                      WriteCase{"DoubleByte", "\x93\xfa\x96\x7b", "\x93\xfa\x96\x7b"},
                      WriteCase{"DoubleByteOdd", "x\x93\xfa", "x\x93\xfa"},
                      WriteCase{"FillsTheBuffer", k127, k127},
                      WriteCase{"LongerThanTheBuffer", k127 + "bc", k127}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

struct ReadCase {
  const char* name;
  std::string data;      // what the library puts in the buffer
  std::int32_t returns;  // and returns
  std::string i2c;       // what the I2C read shows
  std::string mw;        // what the Microwire read shows
};

class ReadButtons : public HandlersCore, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadButtons, ShowTheBytesReadUpToTheFirstZero) {
  const ReadCase& c = GetParam();
  library.readData = c.data;
  library.readReturns = c.returns;
  EXPECT_EQ(bustest::I2cReadClick(), c.i2c);
  library.readReturns = c.returns == 8 ? 16 : c.returns;
  EXPECT_EQ(bustest::MwReadClick(), c.mw);
  EXPECT_EQ(library.calls, (Calls{"I2cRead(160,0,*,8)", "MwRead(0,*,16)"}));
}

const std::string k20 = "0123456789abcdefXYZW";
INSTANTIATE_TEST_SUITE_P(
    Answers, ReadButtons,
    ::testing::Values(
        // A full read with no zero byte: exactly the bytes asked for.
        ReadCase{"Full", k20, 8, "01234567", "0123456789abcdef"},
        ReadCase{"ZeroAmongThem", std::string("AB\0CDEFGHIJKLMNOP", 17), 8, "AB", "AB"},
        ReadCase{"ZeroFirst", std::string("\0BCDEFGHIJKLMNOP", 16), 8, "", ""},
        // Fewer bytes than asked: only those, whatever the buffer holds after them.
        ReadCase{"Short", k20, 3, "012", "012"},
        // A refused read that left bytes in the buffer shows nothing.
        ReadCase{"Refused", k20, 0, "", ""}, ReadCase{"Failed", k20, -1, "", ""},
        ReadCase{"MoreThanAsked", k20, 200, "01234567", "0123456789abcdef"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

}  // namespace
