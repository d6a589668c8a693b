#pragma once

#include <QString>
#include <QStringView>

namespace Platform::TextComparison {

enum Option { CaseInsensitive = 1, DiacriticInsensitive = 2 };

// The form in which two texts compare under `options` (a combination of Option): Unicode full
// case folding for CaseInsensitive, decomposition without combining marks for
// DiacriticInsensitive. Without options the text is returned unchanged.
QString fold(QStringView text, int options);

// The quick form of case-insensitive folding: writes the simple case folding of `text` into
// `out` and returns true when that equals the full folding, that is when no character from
// U+0300 on occurs and none of the few below it that fold to two characters. A sharp s
// (folding to "ss") is accepted only with `allowSharpS`: it matters only when the other text
// holds an s.
bool foldSimply(QStringView text, QString& out, bool allowSharpS);
bool containsS(QStringView text);

} // namespace Platform::TextComparison
