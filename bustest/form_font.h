// The form's font: "ＭＳ Ｐゴシック", characters 12 pixels high.
//
// Debian has no font of that name. IPAPGothic (fonts-ipafont-gothic) is a
// free proportional Japanese gothic drawn to the same metrics for Japanese
// text, so the family is mapped to it: the controls keep their proportions
// and Japanese captions render as text instead of empty boxes.
#pragma once

#include <QFont>
#include <QString>

// The face the form description names.
QString FormFontFace();

// The form's font, with FormFontFace() mapped to the substitute.
QFont FormFont();
