// Text crosses between the boxes and the part as bytes of the system's local
// 8-bit encoding (UTF-8 on Linux): single and multi-byte characters alike,
// counted in bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QValidator>
#include <cstdint>
#include <span>

// The bytes of text in the local encoding.
QByteArray LocalBytes(const QString& text);

// The text of bytes in the local encoding, up to the first zero byte (all of
// them when none is zero).
QString TextUpToZero(std::span<const std::uint8_t> bytes);

// Accepts a text while its local encoding takes at most maxBytes bytes, so a
// fixed buffer never overflows and no byte of the text is dropped: an edit
// that would go past the limit is refused whole.
class LocalByteLimit final : public QValidator {
  Q_OBJECT

 public:
  LocalByteLimit(qsizetype maxBytes, QObject* parent);

  State validate(QString& input, int& pos) const override;

 private:
  qsizetype maxBytes_;  // the most bytes a text may take
};
