/*
 * Asks Qt for the session's interface languages and reshapes the first one for ICU.
 */
#include "Locales.h"

#include <QLocale>

namespace Platform::Locales {

QString preferredLocaleIdentifier()
{
    const QStringList languages = QLocale::system().uiLanguages();
    // An empty list gives an empty text here, which takes the fallback below.
    QString first = languages.value(0);
    first.replace(u'-', u'_');
    if (first.isEmpty() || first == u"C" || first == u"POSIX")
        return posixLocaleIdentifier();
    return first;
}

} // namespace Platform::Locales
