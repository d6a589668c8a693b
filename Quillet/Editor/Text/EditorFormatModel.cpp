/*
 * Translates between Qt's text formats and the simple values a format bar shows. state reads the
 * formats at a cursor, while the small format functions each return a QTextCharFormat with a
 * single property, ready to be merged over existing text. setList and setLink edit the document
 * through the cursor they are given. Nothing is stored here, so the document is the only source of
 * the state.
 */
#include "EditorFormatModel.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

namespace Quillet {

namespace {

// The caret's link grows to the whole run of fragments that carry the same address.
QTextCursor linkRange(const QTextCursor& cursor)
{
    const QString address = cursor.charFormat().anchorHref();
    QTextCursor range(cursor);
    // A selection is used exactly as it is, even if it covers just part of a link.
    if (address.isEmpty() || cursor.hasSelection())
        return range;
    const int position = cursor.position();
    int start = -1;
    int end = -1;
    const QTextBlock block = cursor.block();
    // A link can span several fragments, for instance when one word in it is bold. With fragments
    // at 4 to 8 and 8 to 12 and the caret at 6, the range becomes 4 to 12. The walk stays within
    // the caret's block.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int fragmentEnd = fragment.position() + fragment.length();
        if (fragment.charFormat().anchorHref() != address) {
            // The run just ended. If it reaches the caret it is the one wanted; otherwise it is an
            // earlier link to the same address and is forgotten.
            if (end >= position)
                break;
            start = end = -1;
            continue;
        }
        if (start < 0)
            start = fragment.position();
        end = fragmentEnd;
    }
    if (start < 0 || end < position || start > position)
        return range;
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    return range;
}

} // namespace

// Describes one place, not a mix: Qt takes the character format from just before the cursor's
// position, or just after it at the start of a non-empty block. A selection with mixed formatting
// therefore shows the format at its moving end.
EditorFormatModel::State EditorFormatModel::state(const QTextCursor& cursor)
{
    const QTextCharFormat character = cursor.charFormat();
    State state;
    const QStringList families = character.fontFamilies().toStringList();
    state.fontFamily = families.isEmpty() ? character.font().family() : families.first();
    // An explicit size wins over the one from the resolved font. Fractions are rounded, so 10.5
    // shows as 11.
    state.pointSize =
        int(std::lround(character.hasProperty(QTextFormat::FontPointSize) ? character.fontPointSize()
                                                                          : character.font().pointSizeF()));
    state.bold = character.fontWeight() >= QFont::DemiBold;
    state.italic = character.fontItalic();
    state.underline = character.fontUnderline();
    // Without a foreground of its own the colour stays unset, which lets the caller choose a
    // default.
    if (character.hasProperty(QTextFormat::ForegroundBrush))
        state.color = character.foreground().color();
    // Qt::AlignLeft has the same value as AlignLeading, so on its own it means the text's natural
    // side and sets nothing here. Only together with AlignAbsolute does it count as a chosen left.
    const Qt::Alignment alignment = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        state.alignment = Alignment::centre;
    else if (alignment & Qt::AlignJustify)
        state.alignment = Alignment::justified;
    else if (alignment & Qt::AlignAbsolute)
        state.alignment = alignment & Qt::AlignRight ? Alignment::right : Alignment::left;
    else if (alignment & Qt::AlignRight)
        state.alignment = Alignment::right;
    if (const QTextList* list = cursor.currentList()) {
        const auto style = list->format().style();
        // Any style other than the three bullets, such as letters or Roman numerals, counts as
        // numbered.
        state.list = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                             style == QTextListFormat::ListSquare
                         ? List::bullet
                         : List::numbered;
    }
    return state;
}

QTextCharFormat EditorFormatModel::fontFamily(const QString& family)
{
    QTextCharFormat format;
    format.setFontFamilies({family});
    return format;
}

QTextCharFormat EditorFormatModel::pointSize(int size)
{
    QTextCharFormat format;
    format.setFontPointSize(std::clamp(size, MinimumPointSize, MaximumPointSize));
    return format;
}

QTextCharFormat EditorFormatModel::bold(bool on)
{
    QTextCharFormat format;
    // Normal is written out because merging cannot remove a property: a format without a weight
    // would leave bold text bold.
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    return format;
}

QTextCharFormat EditorFormatModel::italic(bool on)
{
    QTextCharFormat format;
    format.setFontItalic(on);
    return format;
}

QTextCharFormat EditorFormatModel::underline(bool on)
{
    QTextCharFormat format;
    format.setFontUnderline(on);
    return format;
}

QTextCharFormat EditorFormatModel::color(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(color);
    return format;
}

// The reverse of the alignment part of state. AlignAbsolute keeps left and right on their actual
// sides in right-to-left text, where they would otherwise be mirrored.
Qt::Alignment EditorFormatModel::alignmentFlags(Alignment alignment)
{
    switch (alignment) {
    case Alignment::natural:
        return Qt::AlignLeading;
    case Alignment::left:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case Alignment::centre:
        return Qt::AlignHCenter;
    case Alignment::right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case Alignment::justified:
        return Qt::AlignJustify;
    }
    return Qt::AlignLeading;
}

void EditorFormatModel::setList(QTextCursor& cursor, List list)
{
    // Groups the changes to all blocks into one undo step.
    cursor.beginEditBlock();
    if (list == List::none) {
        QTextCursor each(cursor.document());
        const int end = cursor.selectionEnd();
        // The end is inclusive: with blocks at 0 and 10, a selection from 3 to 10 takes both out
        // of their list.
        for (QTextBlock block = cursor.document()->findBlock(cursor.selectionStart());
             block.isValid() && block.position() <= end; block = block.next())
            if (QTextList* current = block.textList()) {
                current->remove(block);
                each.setPosition(block.position());
                // Read after the removal, so that writing it back does not restore the list
                // membership. The indent is cleared because Qt passes the list's indent on to a
                // removed block.
                QTextBlockFormat format = block.blockFormat();
                format.setIndent(0);
                each.setBlockFormat(format);
            }
    } else {
        QTextListFormat format;
        format.setStyle(list == List::bullet ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
        // An existing list is restyled as a whole, including items outside the selection.
        // Otherwise the selected blocks form a new list.
        if (QTextList* current = cursor.currentList())
            current->setFormat(format);
        else
            cursor.createList(format);
    }
    cursor.endEditBlock();
}

// An empty address removes the link. Returns false, with the document untouched, only if the
// address cannot be read as a URL.
bool EditorFormatModel::setLink(QTextCursor& cursor, const QString& address)
{
    const QString trimmed = address.trimmed();
    QUrl url;
    if (!trimmed.isEmpty()) {
        url = QUrl::fromUserInput(trimmed);
        if (!url.isValid() || url.scheme().isEmpty())
            return false;
    }
    QTextCursor range = linkRange(cursor);
    QTextCharFormat format;
    format.setAnchor(!trimmed.isEmpty());
    format.setAnchorHref(trimmed.isEmpty() ? QString() : url.toString());
    // The underline comes and goes with the link, so removing a link also clears an underline set
    // by hand.
    format.setFontUnderline(!trimmed.isEmpty());
    if (!range.hasSelection()) {
        // Nothing selected: the address itself becomes the linked text.
        if (trimmed.isEmpty())
            return true;
        // Starting from the caret's format gives the inserted address the font and size of the
        // text around it.
        QTextCharFormat inserted = cursor.charFormat();
        inserted.merge(format);
        cursor.insertText(url.toString(), inserted);
        return true;
    }
    // Merging keeps the text's other formatting, and since range is a separate cursor, the
    // caller's selection stays as it was.
    range.mergeCharFormat(format);
    return true;
}

QString EditorFormatModel::link(const QTextCursor& cursor)
{
    return cursor.charFormat().anchorHref();
}

} // namespace Quillet
