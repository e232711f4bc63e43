#include "chip.h"

#include <oruapi.h>

#include "chip_i2c.h"
#include "chip_mw.h"
#include "link_diagnosis.h"

namespace orutool {

void SetUp(const PartInfo& part, bool externalPower) {
  if (part.bus == Bus::kI2c) {
    I2cSetup(part.addressBytes == 2 ? 1 : 0, externalPower ? 1 : 0, 0, 0);
  } else {
    MwSetup(MwSetupAddressBits(part), part.byteOrg ? 1 : 0, part.protect ? 1 : 0,
            externalPower ? 1 : 0);
  }
}

std::unique_ptr<Chip> PowerOnChip(const PartInfo& part, const LinkOptions& link,
                                  std::function<std::uint64_t()> nowUs) {
  SetUp(part, link.externalPower);
  if (part.bus == Bus::kI2c) {
    if (I2cPowerOn(link.port) != 1) ThrowPowerOnFailure(part, link.port);
    auto chip = std::make_unique<I2cChip>(part, link.addressPins, std::move(nowUs));
    chip->CheckPresent(link.externalPower);
    return chip;
  }
  if (MwPowerOn(link.port) != 1) ThrowPowerOnFailure(part, link.port);
  auto chip = std::make_unique<MwChip>(part);
  chip->CheckPresent(link.externalPower);
  return chip;
}

}  // namespace orutool
