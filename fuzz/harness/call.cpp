#include "harness/call.h"

#include <iterator>

namespace oru::robust {
namespace {

// Names by Op, in its order.
constexpr std::string_view kNames[] = {
    "OruCheck",     "I2cSetup",      "I2cPowerOn",  "I2cPowerOff",  "I2cRead",       "I2cWrite",
    "I2cReadByte",  "I2cWriteByte",  "I2cReadWord", "I2cWriteWord", "MwSetup",       "MwPowerOn",
    "MwPowerOff",   "MwRead",        "MwWrite",     "MwReadByte",   "MwWriteByte",   "MwReadWord",
    "MwWriteWord",  "MwSecRead",     "MwSecWrite",  "MwSecClear",   "MwSecProtect",  "echo fault",
    "status fault", "part absent",   "ack limit",   "part busy",    "port vanishes", "wait",
    "pump throws",  "pump reenters",
};
static_assert(std::size(kNames) == static_cast<std::size_t>(Op::kCount));

constexpr std::string_view kBuffers[] = {"exact", "null", "spare"};

}  // namespace

std::string_view OpName(Op op) {
  const auto index = static_cast<std::size_t>(op);
  return index < std::size(kNames) ? kNames[index] : "?";
}

std::string Describe(const Call& call) {
  std::string text(OpName(call.op));
  text += "(" + std::to_string(call.a) + ", " + std::to_string(call.b) + ", " +
          std::to_string(call.c) + ", " + std::to_string(call.d) + ") buffer " +
          std::string(kBuffers[static_cast<std::size_t>(call.buffer) % std::size(kBuffers)]) +
          " seed " + std::to_string(call.seed);
  return text;
}

}  // namespace oru::robust
