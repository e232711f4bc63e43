// How the fuzz target reads its input: a part for COM1's socket, then a
// sequence of calls, read front to back (a byte past the end reads as 0).
//
//   byte 0      the part: index into PartNames(), modulo their number
//   byte 1      bits 2..0: a 24xx's address pins; bit 3: a 93c part in
//               8-bit organisation; bits 5..4: virtual time per port
//               operation, 20, 50, 150 or 400 us
//   then calls, each:
//     byte      Op, modulo Op::kCount (call.h)
//     byte      Buffer, modulo 3
//     4 x int   the arguments a, b, c, d, each a selector byte and maybe
//               more bytes:
//                 0: 0   1: 1   2: -1   3: INT32_MAX   4: INT32_MIN
//                 5: 4 bytes, little-endian
//                 6: a typical value for the argument and the part (the
//                    device address of its pins, the width of its address
//                    field, port 1, ...)
//                 7: typical + (next byte % 9) - 4
//                 8: next byte   9: next 2 bytes, little-endian
//                10: -(next byte + 1)   11: 0x100 | next byte
// fuzz/make_corpus.py writes seeds in this form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "harness/call.h"
#include "harness/rig.h"

namespace oru::robust {

// The bench an input asks for.
struct RunSetup {
  PartChoice part;            // COM1's part
  std::uint64_t stepUs = 20;  // virtual time per port operation
};

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Reads the first two bytes.
  RunSetup Setup();
  // True once every byte has been read.
  bool Empty() const { return next_ >= size_; }
  // Reads the next call; index is its place in the run.
  Call NextCall(int index);

 private:
  std::uint8_t Byte();
  std::int32_t Argument(std::int32_t typical);
  std::int32_t Typical(Op op, int argument) const;

  const std::uint8_t* data_;  // the input
  std::size_t size_;          // its bytes
  std::size_t next_ = 0;      // the next byte to read
  RunSetup setup_;            // what Setup read
};

}  // namespace oru::robust
