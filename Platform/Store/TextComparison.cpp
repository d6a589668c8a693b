/*
 * Turns texts into a form in which plain equality ignores case, diacritics or both. fold is the
 * general path: it returns early for no options and for ASCII, uses foldedCase when only case
 * matters, and otherwise strips marks, folds and composes through ICU. foldSimply is a cheaper
 * path that gives up on characters it cannot fold one to one, and containsS helps a caller decide
 * whether a sharp s may take it. Both texts of a comparison must be folded with the same options.
 */
#include "TextComparison.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace Platform::TextComparison {

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QString asciiLower(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* data = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        data[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return out;
}

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    // ICU's buffer need not end in a zero, so the length is passed along.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString withoutDiacritics(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return text;
    // Decomposition splits é into e and U+0301, and the loop then drops the mark. Letters that do
    // not decompose, such as ø, stay as they are.
    const icu::UnicodeString decomposed = nfd->normalize(text, status);
    if (U_FAILURE(status))
        return text;
    icu::UnicodeString out;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            out.append(c);
        // A character outside the basic plane takes two code units, so the step is 1 or 2.
        i += U16_LENGTH(c);
    }
    return out;
}

icu::UnicodeString composed(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text;
    icu::UnicodeString out = nfc->normalize(text, status);
    return U_FAILURE(status) ? text : out;
}

// Full case folding straight into a QString; normalised only when the result is not yet NFC.
QString foldedCase(QStringView text)
{
    // Folding can lengthen a text, as ß becomes ss. The 8 spare units avoid a second pass in
    // common cases: ten ß need 20 units but get 18, so ICU reports an overflow and the needed
    // length, and the call is repeated with 20.
    QString out(text.size() + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                   reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                   U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        // ICU functions return at once when handed a failed status, so it must be cleared before
        // the retry.
        status = U_ZERO_ERROR;
        length = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                               reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                               U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status))
        return text.toString();
    out.resize(length);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // This only borrows the characters of the folded text, without a copy, so that text must not
    // change while the view is in use.
    const icu::UnicodeString view(false, reinterpret_cast<const UChar*>(out.utf16()), int32_t(out.size()));
    if (U_FAILURE(status) || nfc->quickCheck(view, status) == UNORM_YES)
        return out;
    return fromIcu(composed(view));
}

} // namespace

QString fold(QStringView text, int options)
{
    if (options == 0)
        return text.toString();
    // ASCII has no marks to strip and is already composed, so lowering A to Z is all that can be
    // needed.
    if (isAscii(text))
        return (options & CaseInsensitive) ? asciiLower(text) : text.toString();
    if (options == CaseInsensitive)
        return foldedCase(text);
    // Marks go before folding: İ loses its dot first and becomes a plain i, whereas folding it
    // directly would give i and a combining dot. Composing at the end also rejoins Hangul
    // syllables that were split into letters.
    icu::UnicodeString value = withoutDiacritics(toIcu(text));
    if (options & CaseInsensitive)
        value.foldCase(U_FOLD_CASE_DEFAULT);
    // Composed and decomposed spellings of the same letter compare equal.
    return fromIcu(composed(value));
}

bool foldSimply(QStringView text, QString& out, bool allowSharpS)
{
    out.resize(text.size());
    QChar* data = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            data[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
            continue;
        }
        // On false the output is only partly written and must not be used; fold handles such a
        // text.
        if (c >= 0x300 || c == 0x130 || c == 0x149 || c == 0x1F0 || (c == 0xDF && !allowSharpS))
            return false;
        data[i] = QChar(c).toCaseFolded();
    }
    return true;
}

bool containsS(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The long s, U+017F, folds to s, and ß to two of them. The capital sharp s is not needed
        // here, since foldSimply already refuses it.
        if (u == u's' || u == u'S' || u == 0xDF || u == 0x17F)
            return true;
    }
    return false;
}

} // namespace Platform::TextComparison
