/*
 * Holds a custom format as a list of patterns and free texts with a caret, and converts it from
 * and to the stored string. setFormat() and format() must mirror each other in the markers for ":"
 * and "=" and in the separator pattern. Edits change the list, tidy it where texts may have been
 * split or become neighbours, set the caret and then report through edited(). Positions count
 * UTF-16 units, with a pattern as one unit, and deletion goes by the grapheme boundaries of
 * shownText().
 */
#include "DateFormatTokenFieldModel.h"

#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace Quillet {

namespace {
const QString kColonMarker = QStringLiteral("%1111");
const QString kEqualsMarker = QStringLiteral("%2222");
// A pattern that formats to nothing: it keeps a literal letter from joining the pattern of
// the same letter before it.
const QString kSeparator = QStringLiteral("%'");
// One UTF-16 unit, so that a pattern is deleted as a whole; the size of 1 given to patterns in the
// position arithmetic below depends on it.
constexpr QChar kTokenCharacter = QChar(0xFFFC);

QStringList graphemes(const QString& text)
{
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        characters.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return characters;
}
} // namespace

DateFormatTokenFieldModel::DateFormatTokenFieldModel(const JtSnippetMacroInterpreter& interpreter,
                                                     CustomFormatType type, QObject* parent)
    : QObject(parent), m_interpreter(interpreter), m_type(type)
{
}

void DateFormatTokenFieldModel::setFormat(const QString& format)
{
    m_elements.clear();
    for (const TokenFieldObject& object : m_interpreter.tokenFieldObjects(format)) {
        if (const auto* token = std::get_if<JtDateToken>(&object)) {
            // Separators are dropped because format() puts them back where they are needed; kept,
            // each would take up a caret position of its own.
            if (token->representedString() != kSeparator)
                m_elements.append({FormatElement::Kind::token, token->representedString()});
            continue;
        }
        const QString& text = std::get<QString>(object);
        m_elements.append({FormatElement::Kind::text, text == kColonMarker    ? QStringLiteral(":")
                                                      : text == kEqualsMarker ? QStringLiteral("=")
                                                                              : text});
    }
    // Literals that came as markers are separate elements until now: "a", ":" and "b" become
    // "a:b". Only changed() follows, not formatEdited(), so loading a format doesn't count as an
    // edit.
    normalise();
    m_cursor = length();
    emit changed();
}

QString DateFormatTokenFieldModel::format() const
{
    QString out;
    // The character that would lengthen the pattern just written if it came next. The pattern "%d"
    // before the text "dd" gives "%d%'dd": the first "d" matches and gets a separator, then the
    // reset leaves the second alone. After ":" it is "1", so ":1" becomes "%1111%'1".
    std::optional<QString> lastRun;
    for (const FormatElement& element : m_elements) {
        if (element.kind == FormatElement::Kind::token) {
            out += element.text;
            const QStringList run = graphemes(element.text.mid(1));
            lastRun = run.isEmpty() ? std::nullopt : std::optional(run.first());
            continue;
        }
        for (const QString& character : graphemes(element.text)) {
            if (character == u":") {
                out += kColonMarker;
                lastRun = QStringLiteral("1");
            } else if (character == u"=") {
                out += kEqualsMarker;
                lastRun = QStringLiteral("2");
            } else {
                if (lastRun == character)
                    out += kSeparator;
                out += character;
                lastRun.reset();
            }
        }
    }
    return out;
}

QString DateFormatTokenFieldModel::shownText() const
{
    QString shown;
    for (const FormatElement& element : m_elements)
        shown += element.kind == FormatElement::Kind::token ? QString(kTokenCharacter) : element.text;
    return shown;
}

void DateFormatTokenFieldModel::setCursor(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, length());
    if (position == m_cursor)
        return;
    m_cursor = position;
    emit changed();
}

// A position between two elements belongs to the later one, and the end gives the element count,
// so callers must check the index before using it. For "ab", a pattern and "c", positions 0 and 1
// give 0, 2 gives 1, 3 gives 2 and 4 gives 3.
qsizetype DateFormatTokenFieldModel::elementIndexAt(qsizetype position) const
{
    qsizetype running = 0;
    for (qsizetype i = 0; i < m_elements.size(); ++i) {
        running += m_elements[i].kind == FormatElement::Kind::token ? 1 : m_elements[i].text.size();
        if (position < running)
            return i;
    }
    return m_elements.size();
}

qsizetype DateFormatTokenFieldModel::elementStart(qsizetype index) const
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < index && i < m_elements.size(); ++i)
        start += m_elements[i].kind == FormatElement::Kind::token ? 1 : m_elements[i].text.size();
    return start;
}

bool DateFormatTokenFieldModel::isKnownToken(const FormatElement& element)
{
    if (element.kind != FormatElement::Kind::token)
        return false;
    const QString pattern = element.text.mid(1);
    // Both tables are asked whatever the type of this model, so a time pattern in a date format
    // also counts as known.
    return dateFormatTokenPatterns().contains(pattern) || timeFormatTokenPatterns().contains(pattern);
}

QString DateFormatTokenFieldModel::example(const FormatElement& element)
{
    if (element.kind != FormatElement::Kind::token)
        return element.text;
    return JtDateToken(element.text).displayString().value_or(element.text);
}

bool DateFormatTokenFieldModel::insertText(const QString& typed)
{
    QString text = typed;
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    // A percent sign starts a pattern in the stored string, so text holding one is refused whole.
    // Text left empty once control characters are gone is accepted without an edit.
    if (text.contains(u'%'))
        return false;
    if (text.isEmpty())
        return true;
    // Strictly inside a text, the characters go into it. At an edge they become an element of
    // their own, which normalise() joins to a neighbouring text: with "ab", a pattern and the
    // caret at 2, "x" is inserted at index 1 and merges into "abx". Merging shifts no position, so
    // the caret just advances by the inserted size.
    const qsizetype index = elementIndexAt(m_cursor);
    const qsizetype start = elementStart(index);
    if (index < m_elements.size() && m_elements[index].kind == FormatElement::Kind::text && m_cursor > start)
        m_elements[index].text.insert(m_cursor - start, text);
    else
        m_elements.insert(index, {FormatElement::Kind::text, text});
    normalise();
    m_cursor += text.size();
    edited();
    return true;
}

void DateFormatTokenFieldModel::backspace()
{
    if (m_cursor > 0)
        removeRange(previousBoundary(m_cursor), m_cursor);
}

void DateFormatTokenFieldModel::deleteForward()
{
    if (m_cursor < length())
        removeRange(m_cursor, nextBoundary(m_cursor));
}

void DateFormatTokenFieldModel::removeRange(qsizetype from, qsizetype to)
{
    QList<FormatElement> kept;
    qsizetype start = 0;
    for (const FormatElement& element : m_elements) {
        const qsizetype size = element.kind == FormatElement::Kind::token ? 1 : element.text.size();
        const qsizetype end = start + size;
        // The part of the element inside the range, `to` excluded. Cutting 1 to 2 from "abc"
        // leaves "ac"; a pattern that is hit matches neither branch below and so is dropped whole.
        const qsizetype cutFrom = std::max(from, start);
        const qsizetype cutTo = std::min(to, end);
        if (cutFrom >= cutTo)
            kept.append(element);
        else if (element.kind == FormatElement::Kind::text)
            kept.append({element.kind, QString(element.text).remove(cutFrom - start, cutTo - cutFrom)});
        start = end;
    }
    m_elements = kept;
    normalise();
    m_cursor = from;
    edited();
}

// Restores the list's two rules: no empty text, and no two texts side by side. addToken() and
// replaceToken() add no text, so they can skip this step.
void DateFormatTokenFieldModel::normalise()
{
    QList<FormatElement> merged;
    for (const FormatElement& element : m_elements) {
        if (element.kind == FormatElement::Kind::text && element.text.isEmpty())
            continue;
        if (element.kind == FormatElement::Kind::text && !merged.isEmpty() &&
            merged.last().kind == FormatElement::Kind::text)
            merged.last().text += element.text;
        else
            merged.append(element);
    }
    m_elements = merged;
}

// Edits end here once the elements and the caret are set, so that listeners find both up to date.
// The new string goes out before changed().
void DateFormatTokenFieldModel::edited()
{
    emit formatEdited(format());
    emit changed();
}

qsizetype DateFormatTokenFieldModel::previousBoundary(qsizetype position) const
{
    const QString shown = shownText();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, shown);
    finder.setPosition(std::clamp<qsizetype>(position, 0, shown.size()));
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

qsizetype DateFormatTokenFieldModel::nextBoundary(qsizetype position) const
{
    const QString shown = shownText();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, shown);
    finder.setPosition(std::clamp<qsizetype>(position, 0, shown.size()));
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? shown.size() : next;
}

const FormatTokenTable& DateFormatTokenFieldModel::table() const
{
    return m_type == CustomFormatType::date ? dateFormatTokens() : timeFormatTokens();
}

const QList<FormatTokenGroup>& DateFormatTokenFieldModel::groups() const
{
    return m_type == CustomFormatType::date ? dateFormatTokenGroups() : timeFormatTokenGroups();
}

// Appends at the end wherever the caret is, then moves the caret there. `pattern` includes the
// percent sign.
void DateFormatTokenFieldModel::addToken(const QString& pattern)
{
    m_elements.append({FormatElement::Kind::token, pattern});
    m_cursor = length();
    edited();
}

// Checks range and kind in one place: choicesFor() and the chip menu rely on the empty answer for
// free text, unknown patterns and an index out of range.
std::optional<QString> DateFormatTokenFieldModel::groupLabel(qsizetype index) const
{
    if (index < 0 || index >= m_elements.size() || !isKnownToken(m_elements[index]))
        return std::nullopt;
    return JtDateToken(m_elements[index].text).label();
}

QList<FormatTokenChoice> DateFormatTokenFieldModel::choicesFor(qsizetype index) const
{
    QList<FormatTokenChoice> choices;
    const std::optional<QString> label = groupLabel(index);
    if (!label)
        return choices;
    // Patterns belong together when their label texts are equal. The table's keys lack the percent
    // sign, which is put back so that a choice can go to replaceToken() as it is.
    for (const auto& [pattern, description] : table().entries())
        if (description.value(QStringLiteral("label")) == *label)
            choices.append({description.value(QStringLiteral("exampleDateComponent")), u'%' + pattern});
    return choices;
}

// Answers false, with no signal, when the index holds no pattern; on success the caret goes to the
// end.
bool DateFormatTokenFieldModel::replaceToken(qsizetype index, const QString& pattern)
{
    if (index < 0 || index >= m_elements.size() || m_elements[index].kind != FormatElement::Kind::token)
        return false;
    m_elements[index].text = pattern;
    m_cursor = length();
    edited();
    return true;
}

} // namespace Quillet
