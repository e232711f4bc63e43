#include "sim/parts/eeprom_24xx.h"

#include <charconv>
#include <limits>

#include "sim/image_file.h"

namespace oru::sim {
namespace {

// The device type identifier, bits 7..4 of the device address.
constexpr std::uint8_t kDeviceType = 0xA;

// value as a whole number from 0 to max; false when it is not one.
bool ParseNumber(std::string_view value, std::int64_t max, std::int64_t& out) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 0 || number > max)
    return false;
  out = number;
  return true;
}

}  // namespace

Eeprom24xx::Eeprom24xx(const Eeprom24xxGeometry& geometry, std::uint8_t pins, std::string imagePath)
    : geometry_(geometry),
      pins_(pins & 0x7),
      // The memory address bits above the address bytes come from the
      // device address, in the place of the low address pins.
      blockMask_(static_cast<std::uint8_t>((1u << geometry.blockBits) - 1)),
      imagePath_(std::move(imagePath)),
      memory_(geometry.size, 0xFF) {
  ClearLatch(latch_);
  ClearLatch(programming_);
}

Eeprom24xx::~Eeprom24xx() {
  if (cycleRunning_ && faults.cyclesLeft != 0) Program();
}

std::unique_ptr<Part> Eeprom24xx::Make(std::string_view name, const PartOptions& options,
                                       std::string& problem) {
  const Eeprom24xxGeometry* geometry = parts::Find(name);
  if (geometry == nullptr || geometry->bus != parts::Bus::kI2c) return nullptr;

  std::string image;
  std::int64_t pins = 0;
  std::int64_t absent = 0;
  std::int64_t acks = -1;
  std::int64_t cycles = -1;
  for (const PartOption& option : options) {
    bool ok = true;
    if (option.key == "image") {
      image = option.value;
    } else if (option.key == "addr") {
      ok = ParseNumber(option.value, 7, pins);
    } else if (option.key == "absent") {
      ok = ParseNumber(option.value, 1, absent);
    } else if (option.key == "ackbytes") {
      ok = ParseNumber(option.value, std::numeric_limits<std::int32_t>::max(), acks);
    } else if (option.key == "busy") {
      ok = ParseNumber(option.value, std::numeric_limits<std::int32_t>::max(), cycles);
    } else {
      ok = false;
    }
    if (!ok) {
      BadOption(option, problem);
      return nullptr;
    }
  }

  auto part = std::make_unique<Eeprom24xx>(*geometry, static_cast<std::uint8_t>(pins), image);
  if (!image.empty()) {
    const ImageLoad load = LoadImage(image, part->memory_);
    if (load == ImageLoad::kUnusable) {
      UnusableImage(image, part->memory_.size(), problem);
      return nullptr;
    }
    part->imageOnDisk_ = load == ImageLoad::kLoaded;
  }
  part->faults.absent = absent != 0;
  part->faults.acksLeft = acks;
  part->faults.cyclesLeft = cycles;
  return part;
}

void Eeprom24xx::Drive(const Pins& pins, std::uint64_t nowUs) {
  FinishWriteCycle(nowUs);
  masterSda_ = pins.data;
  if (pins.clock != scl_) {
    scl_ = pins.clock;
    if (scl_) {
      ClockRose();
    } else {
      ClockFell();  // the chip's own output changes only here, SCL low
    }
  } else if (scl_ && Line() != sda_) {
    // SDA moved while SCL is high: a bus condition, not data.
    if (Line()) {
      StopCondition(nowUs);
    } else {
      StartCondition();
    }
  }
  sda_ = Line();
  Trace(0, scl_, nowUs);
  Trace(1, sda_, nowUs);
}

bool Eeprom24xx::DataIn(std::uint64_t nowUs) {
  FinishWriteCycle(nowUs);
  return Line();
}

void Eeprom24xx::Tick(std::uint64_t nowUs) { FinishWriteCycle(nowUs); }

bool Eeprom24xx::Busy(std::uint64_t nowUs) {
  FinishWriteCycle(nowUs);
  return cycleRunning_;
}

void Eeprom24xx::ClockRose() {
  switch (phase_) {
    case Phase::kReceiving:
      if (bits_ < 8) {
        shift_ = static_cast<std::uint8_t>((shift_ << 1) | (Line() ? 1 : 0));
        ++bits_;
      }
      break;
    case Phase::kMasterAck:
      masterAcked_ = !Line();
      break;
    case Phase::kIdle:
    case Phase::kAcking:
    case Phase::kSending:
      break;
  }
}

void Eeprom24xx::ClockFell() {
  switch (phase_) {
    case Phase::kReceiving:
      if (bits_ == 8) ByteReceived();
      break;
    case Phase::kAcking:  // the ninth clock is over
      pullDown_ = false;
      if (reading_) {
        SendNextByte();
      } else {
        phase_ = Phase::kReceiving;
        bits_ = 0;
      }
      break;
    case Phase::kSending:
      if (++bits_ < 8) {
        pullDown_ = (shift_ & (0x80 >> bits_)) == 0;
      } else {
        pullDown_ = false;
        phase_ = Phase::kMasterAck;
      }
      break;
    case Phase::kMasterAck:
      if (masterAcked_) {
        SendNextByte();
      } else {
        phase_ = Phase::kIdle;  // no acknowledge: the master ends the read
      }
      break;
    case Phase::kIdle:
      break;
  }
}

void Eeprom24xx::StartCondition() {
  ClearLatch(latch_);  // a write not ended by a STOP programs nothing
  phase_ = Phase::kReceiving;
  expect_ = Expect::kDevice;
  bits_ = 0;
  reading_ = false;
  pullDown_ = false;
}

void Eeprom24xx::StopCondition(std::uint64_t nowUs) {
  if (latch_.loaded) {
    std::swap(programming_, latch_);
    ClearLatch(latch_);
    cycleRunning_ = true;
    cycleEndUs_ = nowUs + std::uint64_t{geometry_.writeCycleMs} * 1000;
    ++cyclesStarted_;
  }
  phase_ = Phase::kIdle;
  pullDown_ = false;
}

void Eeprom24xx::ByteReceived() {
  const std::uint8_t byte = shift_;
  if ((expect_ == Expect::kDevice && !Addressed(byte)) || faults.acksLeft == 0) {
    phase_ = Phase::kIdle;  // not acknowledged: the chip waits for the next START
    return;
  }
  if (faults.acksLeft > 0) --faults.acksLeft;
  Take(byte);
  pullDown_ = true;
  phase_ = Phase::kAcking;
}

bool Eeprom24xx::Addressed(std::uint8_t device) const {
  if (faults.absent || cycleRunning_) return false;  // busy: nothing is acknowledged
  const std::uint8_t pinMask = geometry_.noPins ? 0 : static_cast<std::uint8_t>(0x7 & ~blockMask_);
  return (device >> 4) == kDeviceType && ((device >> 1) & pinMask) == (pins_ & pinMask);
}

void Eeprom24xx::Take(std::uint8_t byte) {
  const std::uint32_t last = geometry_.size - 1;
  switch (expect_) {
    case Expect::kDevice:
      reading_ = (byte & 1) != 0;
      blockBits_ = (byte >> 1) & blockMask_;
      expect_ = geometry_.addressBytes == 2 ? Expect::kAddressHigh : Expect::kAddressLow;
      break;
    case Expect::kAddressHigh:
      addressHigh_ = byte;
      expect_ = Expect::kAddressLow;
      break;
    case Expect::kAddressLow: {
      const std::uint32_t high =
          geometry_.addressBytes == 2 ? (blockBits_ << 8 | addressHigh_) : blockBits_;
      counter_ = ((high << 8) | byte) & last;
      expect_ = Expect::kData;
      break;
    }
    case Expect::kData: {
      const std::uint32_t pageMask = geometry_.pageSize - 1;
      if (!latch_.loaded) {
        latch_.base = counter_ & ~pageMask;
        latch_.loaded = true;
      }
      latch_.bytes[counter_ & pageMask] = byte;
      counter_ = latch_.base | ((counter_ + 1) & pageMask);  // wraps within the page
      break;
    }
  }
}

void Eeprom24xx::SendNextByte() {
  shift_ = memory_[counter_];
  counter_ = (counter_ + 1) & (geometry_.size - 1);  // rolls over at the end of memory
  bits_ = 0;
  phase_ = Phase::kSending;
  pullDown_ = (shift_ & 0x80) == 0;
}

void Eeprom24xx::FinishWriteCycle(std::uint64_t nowUs) {
  if (!cycleRunning_ || nowUs < cycleEndUs_ || faults.cyclesLeft == 0) return;
  if (faults.cyclesLeft > 0) --faults.cyclesLeft;
  Program();
}

void Eeprom24xx::Program() {
  cycleRunning_ = false;
  bool changed = false;
  for (std::uint32_t offset = 0; offset < geometry_.pageSize; ++offset) {
    const int byte = programming_.bytes[offset];
    if (byte < 0) continue;
    std::uint8_t& cell = memory_[programming_.base + offset];
    changed = changed || cell != byte;
    cell = static_cast<std::uint8_t>(byte);
  }
  ClearLatch(programming_);
  if (imagePath_.empty() || (!changed && imageOnDisk_)) return;
  if (SaveImage(imagePath_, memory_)) {
    imageOnDisk_ = true;
  } else {
    StorageFailed();  // the file keeps its last good image
  }
}

void Eeprom24xx::ClearLatch(PageLatch& latch) const {
  latch.bytes.assign(geometry_.pageSize, -1);
  latch.loaded = false;
}

}  // namespace oru::sim
