// Block transfers on a 93-series device: one READ or WRITE instruction per
// memory unit, in the organisation DriverState gives.
//
// Callers speak in byte addresses and byte counts in both organisations:
//   16-bit organisation: unit = word, unit address = byte address >> 1
//     (arithmetic), units = count >> 1 (an odd last byte is dropped); each
//     word in two buffer bytes, low byte first, sent and read from bit 15
//     down; results are units x 2. The buffer is not shifted for an odd
//     start address.
//   8-bit organisation: unit = byte, one buffer byte each; results are units.
// Only the low MwCommandBits() bits of a unit address reach the device.
//
// Callers check first that MwCommandBitsUsable() and that buffer holds count
// bytes.
#pragma once

#include <cstdint>

namespace oru {

// For each unit: select, READ frame, 16 or 8 bits clocked in, release. No
// write enable, no acknowledgement: the count is always complete. Returns
// the bytes read; 0 for a count of 0 or less.
std::int32_t MwReadBlock(std::int32_t address, std::uint8_t* buffer, std::int32_t count);

// EWEN; for each unit: select, WRITE frame, the data, release (the device
// starts programming), a ready poll of 3 seconds, stopping at the first
// unit that does not show ready; EWDS, always. Returns the bytes of the
// units that showed ready.
std::int32_t MwWriteBlock(std::int32_t address, const std::uint8_t* data, std::int32_t count);

}  // namespace oru
