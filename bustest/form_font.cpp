/*
 * Builds the form's font: maps its face to IPAPGothic once, skipping a duplicate substitution, and
 * sets it 12 pixels high.
 */
#include "form_font.h"

#include <QStringList>

namespace {

constexpr int kPixelHeight = 12;

}  // namespace

QString FormFontFace() { return QStringLiteral("ＭＳ Ｐゴシック"); }

QFont FormFont() {
  const QString face = FormFontFace();
  const QString substitute = QStringLiteral("IPAPGothic");  // fonts-ipafont-gothic
  if (!QFont::substitutes(face).contains(substitute)) QFont::insertSubstitution(face, substitute);
  QFont font(face);
  font.setPixelSize(kPixelHeight);
  return font;
}
