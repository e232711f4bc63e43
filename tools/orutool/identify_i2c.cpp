// The I2C side of identify: address width, block-select answers, mirrors.
#include <oruapi.h>

#include <algorithm>

#include "chip_i2c.h"
#include "errors.h"
#include "identify.h"
#include "text.h"

namespace orutool {
namespace {

constexpr int kBaseDevice = 0xA0;  // the device address with the address pins low

// The bound of the wait for a write cycle: ten times the longest a part of
// the table takes.
std::uint64_t WriteCycleBoundUs() {
  std::uint32_t longest = 0;
  for (const PartInfo& part : Parts())
    if (part.bus == Bus::kI2c) longest = std::max(longest, part.writeCycleMs);
  return std::uint64_t{longest} * 10 * 1000;
}

void SetAddressBytes(int bytes, bool externalPower) {
  I2cSetup(bytes == 2 ? 1 : 0, externalPower ? 1 : 0, 0, 0);
}

// The device address with the address pins as wired (bits 2..0 of pins)
// and block b: the block's bits flip the low pins' places.
int DeviceAt(int pins, int block) { return kBaseDevice | ((pins ^ block) & 7) << 1; }

// How many blocks from 0 up answer, when they are the first 1, 2, 4 or 8
// (the block-select bits a part decodes); -1 otherwise.
int BlockBits(const std::vector<int>& blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i] != static_cast<int>(i)) return -1;
  switch (blocks.size()) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return -1;
  }
}

std::string DescribeAnswers(const std::vector<int>& answering) {
  if (answering.size() == 1)
    return "answers at device address " + HexByte(static_cast<std::uint8_t>(answering[0])) +
           " only";
  std::string list;
  for (int device : answering)
    list += (list.empty() ? "" : ", ") + HexByte(static_cast<std::uint8_t>(device));
  return "answers at device addresses " + list;
}

}  // namespace

Identity IdentifyI2c(bool externalPower, int pins, const std::function<std::uint64_t()>& nowUs) {
  Identity identity;
  const int base = DeviceAt(pins, 0);
  SetAddressBytes(1, externalPower);
  std::uint8_t first = 0;
  if (I2cRead(base, 0, &first, 1) != 1) {
    identity.found = "no I2C part acknowledges device address " +
                     HexByte(static_cast<std::uint8_t>(base)) +
                     (pins == 0 ? " (an empty socket, or address pins that are not low)"
                                : " (an empty socket, or address pins not wired as -a says)");
    return identity;
  }
  identity.answered = true;

  // Two address bytes, the low one the byte at address 0: a part that takes
  // one writes that byte back where it is, then refuses the read (busy).
  SetAddressBytes(2, externalPower);
  std::uint8_t byte = 0;
  const int addressBytes = I2cRead(base, first, &byte, 1) == 1 ? 2 : 1;
  SetAddressBytes(1, externalPower);
  if (addressBytes == 1 && !PollUntilAcknowledged(base, 0, WriteCycleBoundUs(), nowUs))
    throw ToolError(kExitDevice, "the part stopped acknowledging while it was being identified");

  std::vector<int> answering = {base};
  std::vector<int> blocks = {0};
  for (int block = 1; block < 8; ++block) {
    const int device = DeviceAt(pins, block);
    if (I2cRead(device, 0, &byte, 1) == 1) {
      answering.push_back(device);
      blocks.push_back(block);
    }
  }
  const int blockBits = BlockBits(blocks);
  identity.found = std::string("takes ") +
                   (addressBytes == 1 ? "one memory address byte" : "two memory address bytes") +
                   ", " + DescribeAnswers(answering);
  // A part without address pins answers all eight device addresses, as the
  // block select bits of a 24c16 do.
  for (const PartInfo& part : Parts())
    if (part.bus == Bus::kI2c && part.addressBytes == addressBytes &&
        (part.noPins ? blockBits == 3 : part.blockBits == blockBits))
      identity.parts.push_back(&part);
  if (identity.parts.empty()) return identity;

  const PartInfo& largest =
      **std::max_element(identity.parts.begin(), identity.parts.end(),
                         [](const PartInfo* a, const PartInfo* b) { return a->size < b->size; });
  SetAddressBytes(addressBytes, externalPower);
  NarrowBySize(identity, [&](std::uint32_t address, std::uint32_t count) {
    std::vector<std::uint8_t> bytes(count);
    const int device = I2cDeviceAddress(largest, address, pins);
    if (I2cRead(device, MemoryAddress(largest, address), bytes.data(), static_cast<int>(count)) !=
        static_cast<int>(count))
      throw ToolError(kExitDevice, "the part stopped acknowledging while it was being identified");
    return bytes;
  });
  SetAddressBytes(1, externalPower);
  return identity;
}

}  // namespace orutool
