#pragma once

#include <QString>
#include <QStringView>

namespace Platform::TextComparison {

enum Option { CaseInsensitive = 1, DiacriticInsensitive = 2 };

// The form in which two texts compare under `options` (a combination of Option): Unicode full
// case folding for CaseInsensitive, decomposition without combining marks for
// DiacriticInsensitive. Without options the text is returned unchanged.
QString fold(QStringView text, int options);

} // namespace Platform::TextComparison
