#include "call_log.h"

#include <dlfcn.h>
#include <oruapi.h>

#include <QDebug>
#include <type_traits>
#include <utility>

namespace {

struct Log {
  QList<LibraryCall> calls;  // recorded, not yet taken
  int running = 0;           // calls under way: nonzero inside the library's pump
};

Log& TheLog() {
  static Log log;
  return log;
}

// liboruapi's own export of the name this binary's export hides.
template <typename Function>
Function* Library(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (found == nullptr) qFatal("liboruapi does not export %s", name);
  return reinterpret_cast<Function*>(found);
}

QString Bytes(const std::uint8_t* data, std::int32_t count) {
  if (data == nullptr || count <= 0) return QStringLiteral("[]");
  const QByteArray bytes(reinterpret_cast<const char*>(data), count);
  return QLatin1Char('[') + QString::fromLatin1(bytes.toHex(' ')) + QLatin1Char(']');
}

QString Arguments(std::initializer_list<QString> arguments) {
  return QLatin1Char('(') + QStringList(arguments).join(QLatin1Char(',')) + QLatin1Char(')');
}

// Records a call of name with the arguments' text, runs it and records its
// result.
template <typename Call>
auto Record(const char* name, const QString& arguments, Call&& call) {
  Log& log = TheLog();
  const int depth = log.running;
  const qsizetype index = log.calls.size();
  log.calls.append({QLatin1String(name) + arguments, 0, depth});
  ++log.running;
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    --log.running;
  } else {
    const auto result = call();
    --log.running;
    log.calls[index].result = result;
    return result;
  }
}

QString N(std::int32_t value) { return QString::number(value); }

}  // namespace

QList<LibraryCall> TakeCalls() { return std::exchange(TheLog().calls, {}); }

QStringList TakeCallTexts() {
  QStringList texts;
  for (const LibraryCall& call : TakeCalls()) texts << call.text;
  return texts;
}

extern "C" {

void I2cSetup(int32_t wordAddress, int32_t externalPower, int32_t lineInit, int32_t auxOff) {
  Record("I2cSetup", Arguments({N(wordAddress), N(externalPower), N(lineInit), N(auxOff)}), [&] {
    Library<decltype(I2cSetup)>("I2cSetup")(wordAddress, externalPower, lineInit, auxOff);
  });
}

int32_t I2cPowerOn(int32_t port) {
  return Record("I2cPowerOn", Arguments({N(port)}),
                [&] { return Library<decltype(I2cPowerOn)>("I2cPowerOn")(port); });
}

int32_t I2cPowerOff(void) {
  return Record("I2cPowerOff", QStringLiteral("()"),
                [&] { return Library<decltype(I2cPowerOff)>("I2cPowerOff")(); });
}

int32_t I2cRead(int32_t device, int32_t memory, uint8_t* buffer, int32_t count) {
  return Record("I2cRead", Arguments({N(device), N(memory), QStringLiteral("*"), N(count)}), [&] {
    return Library<decltype(I2cRead)>("I2cRead")(device, memory, buffer, count);
  });
}

int32_t I2cWrite(int32_t device, int32_t memory, const uint8_t* data, int32_t count) {
  return Record("I2cWrite", Arguments({N(device), N(memory), Bytes(data, count), N(count)}), [&] {
    return Library<decltype(I2cWrite)>("I2cWrite")(device, memory, data, count);
  });
}

void MwSetup(int32_t addressBits, int32_t byteOrg, int32_t protectSupport, int32_t externalPower) {
  Record(
      "MwSetup", Arguments({N(addressBits), N(byteOrg), N(protectSupport), N(externalPower)}), [&] {
        Library<decltype(MwSetup)>("MwSetup")(addressBits, byteOrg, protectSupport, externalPower);
      });
}

int32_t MwPowerOn(int32_t port) {
  return Record("MwPowerOn", Arguments({N(port)}),
                [&] { return Library<decltype(MwPowerOn)>("MwPowerOn")(port); });
}

int32_t MwPowerOff(void) {
  return Record("MwPowerOff", QStringLiteral("()"),
                [&] { return Library<decltype(MwPowerOff)>("MwPowerOff")(); });
}

int32_t MwRead(int32_t address, uint8_t* buffer, int32_t count) {
  return Record("MwRead", Arguments({N(address), QStringLiteral("*"), N(count)}),
                [&] { return Library<decltype(MwRead)>("MwRead")(address, buffer, count); });
}

int32_t MwWrite(int32_t address, const uint8_t* data, int32_t count) {
  return Record("MwWrite", Arguments({N(address), Bytes(data, count), N(count)}),
                [&] { return Library<decltype(MwWrite)>("MwWrite")(address, data, count); });
}

}  // extern "C"
