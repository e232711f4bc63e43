// What a simulated part holds, whichever family it is of.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/parts/eeprom_24xx.h"
#include "sim/parts/eeprom_93xx.h"
#include "sim/programmer.h"

namespace orutool::testing {

// The memory of the part in programmer's socket.
inline std::vector<std::uint8_t> ChipMemory(oru::sim::Programmer& programmer) {
  oru::sim::Part& part = programmer.part();
  if (auto* i2c = dynamic_cast<oru::sim::Eeprom24xx*>(&part)) return i2c->memory();
  const auto memory = dynamic_cast<oru::sim::Eeprom93xx&>(part).memory();
  return {memory.begin(), memory.end()};
}

// Sets the memory of the 24xx part in programmer's socket.
inline void PresetI2c(oru::sim::Programmer& programmer, const std::vector<std::uint8_t>& bytes) {
  dynamic_cast<oru::sim::Eeprom24xx&>(programmer.part()).memory() = bytes;
}

}  // namespace orutool::testing
