// The fuzz target of the Intel HEX reader: any bytes as a file's text
// (image_file_fuzz.h says what is checked). Seeds: fuzz/corpus-ihex.
#include "image_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return oru::imagefuzz::RunInput(data, size, oru::imagefuzz::Reader::kIntelHex);
}
