// What the fuzz targets of the image-file readers (Intel HEX, S-record)
// share: one input run through a reader, and the checks on what it read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oru::imagefuzz {

enum class Reader : std::uint8_t { kIntelHex, kSrec };

// Runs reader on the input twice: as it is (most mutated records stop at
// their checksum), and with the checksum of every record line fixed (so the
// fuzzer reaches the record rules behind it). A FormatError is an answer;
// any other exception escapes and is a finding. What the reader returns must
// keep its promises (no empty segment, none past 4 GiB), and each segment,
// written by each writer (Intel HEX, S-record) and read back, must come back
// as that one segment. Aborts, saying what broke, otherwise. Returns 0.
int RunInput(const std::uint8_t* data, std::size_t size, Reader reader);

}  // namespace oru::imagefuzz
