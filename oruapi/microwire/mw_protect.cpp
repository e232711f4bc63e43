#include "microwire/mw_protect.h"

#include "microwire/mw_frame.h"
#include "microwire/mw_signal.h"

namespace oru {
namespace {

// The brackets around every protect-register sequence.
template <typename Instructions>
void WithProtectRegister(Instructions&& instructions) {
  MwWriteEnable();  // EWEN, PRE low
  MwSetAux(true);
  instructions(MwFrameBits());
  MwSetAux(false);
  MwWriteDisable();  // EWDS, PRE low
}

}  // namespace

std::int32_t MwSecReadSequence() {
  std::int32_t word = 0;
  WithProtectRegister([&word](std::int32_t bits) {
    MwSendInstruction(kMwPren, bits);
    word = MwSendInstructionRead(kMwPrRead, bits, MwCommandBits());
  });
  return (word * 2) & 0xFFFF;
}

void MwSecWriteSequence(std::uint16_t byteAddress) {
  const auto wordAddress = static_cast<std::uint16_t>(byteAddress >> 1);
  WithProtectRegister([wordAddress](std::int32_t bits) {
    MwSendInstruction(kMwPren, bits);
    MwSendInstruction(kMwPrClear, bits);
    MwSendInstruction(kMwPren, bits);
    MwSendInstruction(MwEncode(kMwPrWrite, wordAddress), bits);
  });
}

void MwSecClearSequence() {
  WithProtectRegister([](std::int32_t bits) {
    MwSendInstruction(kMwPren, bits);
    MwSendInstruction(kMwPrClear, bits);
  });
}

void MwSecProtectSequence() {
  WithProtectRegister([](std::int32_t bits) {
    MwSendInstruction(kMwPren, bits);
    MwSendInstruction(kMwPrds, bits);
  });
}

}  // namespace oru
