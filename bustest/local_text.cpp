#include "local_text.h"

#include <algorithm>

QByteArray LocalBytes(const QString& text) { return text.toLocal8Bit(); }

QString TextUpToZero(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return QString::fromLocal8Bit(reinterpret_cast<const char*>(bytes.data()), end - bytes.begin());
}

LocalByteLimit::LocalByteLimit(qsizetype maxBytes, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State LocalByteLimit::validate(QString& input, int&) const {
  return LocalBytes(input).size() <= maxBytes_ ? Acceptable : Invalid;
}
