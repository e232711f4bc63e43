#include "commands/power_on.h"

#include <oruapi.h>

#include "commands/link_diagnosis.h"
#include "oruchip/chip_i2c.h"
#include "oruchip/chip_mw.h"

namespace orutool {

std::unique_ptr<Chip> PowerOnChip(const PartInfo& part, const LinkOptions& link,
                                  std::function<std::uint64_t()> nowUs) {
  SetUp(part, link.externalPower);
  if (part.bus == Bus::kI2c) {
    if (I2cPowerOn(link.port) != 1) ThrowPowerOnFailure(part, link.port);
    return std::make_unique<I2cChip>(part, link.addressPins, std::move(nowUs));
  }
  if (MwPowerOn(link.port) != 1) ThrowPowerOnFailure(part, link.port);
  return std::make_unique<MwChip>(part);
}

}  // namespace orutool
