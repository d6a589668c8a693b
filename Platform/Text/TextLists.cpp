/*
 * Keeps two views of a list in step: the style and level held in each paragraph's own format, and
 * the QTextList objects that Qt numbers and draws. The paragraph attributes lead. After an edit,
 * link() walks the affected run of list items once and moves each block into the QTextList its
 * attributes ask for, using a stack of the lists still open. Going the other way,
 * paragraphFormat() recovers attributes from a QTextList where the format names none. Two switch
 * functions translate between the two sets of style names.
 */
#include "Platform/Text/TextLists.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QVarLengthArray>

#include <algorithm>

namespace Platform::TextLists {

namespace {

using ListStyle = TextAttributes::ListStyle;

// Tests only that the property is present, whatever style it holds.
bool isListItem(const QTextBlock& block)
{
    return block.blockFormat().hasProperty(TextAttributes::ListStyleProperty);
}

// The level of an item is stored as the indent of its list, so both are compared as link() sets
// them.
bool formatMatches(const QTextList* list, QTextListFormat::Style style, int level)
{
    const QTextListFormat format = list->format();
    return format.style() == style && format.indent() == level;
}

} // namespace

QTextListFormat::Style listFormatStyle(ListStyle style)
{
    switch (style) {
    case ListStyle::None:
        return QTextListFormat::ListStyleUndefined;
    case ListStyle::Disc:
        return QTextListFormat::ListDisc;
    case ListStyle::Circle:
        return QTextListFormat::ListCircle;
    case ListStyle::Square:
        return QTextListFormat::ListSquare;
    case ListStyle::Decimal:
        return QTextListFormat::ListDecimal;
    case ListStyle::LowerAlpha:
        return QTextListFormat::ListLowerAlpha;
    case ListStyle::UpperAlpha:
        return QTextListFormat::ListUpperAlpha;
    case ListStyle::LowerRoman:
        return QTextListFormat::ListLowerRoman;
    case ListStyle::UpperRoman:
        return QTextListFormat::ListUpperRoman;
    }
    return QTextListFormat::ListStyleUndefined;
}

// Not a full inverse of listFormatStyle(): None becomes ListStyleUndefined, which comes back as
// Disc, like any other style without a case here.
ListStyle listStyle(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListCircle:
        return ListStyle::Circle;
    case QTextListFormat::ListSquare:
        return ListStyle::Square;
    case QTextListFormat::ListDecimal:
        return ListStyle::Decimal;
    case QTextListFormat::ListLowerAlpha:
        return ListStyle::LowerAlpha;
    case QTextListFormat::ListUpperAlpha:
        return ListStyle::UpperAlpha;
    case QTextListFormat::ListLowerRoman:
        return ListStyle::LowerRoman;
    case QTextListFormat::ListUpperRoman:
        return ListStyle::UpperRoman;
    default:
        return ListStyle::Disc;
    }
}

QTextBlockFormat paragraphFormat(const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    const QTextList* list = block.textList();
    // The index refers to an object of the block's own document and would mean nothing, or another
    // object, elsewhere.
    if (format.hasProperty(QTextFormat::ObjectIndex))
        format.clearProperty(QTextFormat::ObjectIndex);
    if (list && !format.hasProperty(TextAttributes::ListStyleProperty)) {
        TextAttributes attributes({}, format);
        attributes.setListStyle(listStyle(list->format().style()));
        attributes.setListLevel(list->format().indent());
        return attributes.blockFormat();
    }
    return format;
}

// Expects `from` not to lie after `to`: the walk ends at `last`, so that block must not come
// before `first`.
void link(QTextDocument& document, int from, int to)
{
    QTextBlock first = document.findBlock(from);
    // A position past the end finds no block; the last paragraph stands in for it.
    if (!first.isValid())
        first = document.lastBlock();
    // Widens the run to whole neighbouring items, since an edit in the middle can change which
    // list, and so which number, the items around it get.
    while (first.previous().isValid() && isListItem(first.previous()))
        first = first.previous();
    QTextBlock last = document.findBlock(to);
    if (!last.isValid())
        last = document.lastBlock();
    while (last.next().isValid() && isListItem(last.next()))
        last = last.next();

    // The lists open at the current item, outermost first.
    struct Open {
        int level;
        QTextListFormat::Style style;
        QTextList* list;
    };
    // Levels rise strictly from first to last, because deeper entries are dropped before a new one
    // is appended.
    QVarLengthArray<Open, TextAttributes::MaximumListLevel> open;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // Plain paragraphs are passed over only while no list is open; otherwise they go on to the
        // code below, which may have to close the open lists.
        if (open.isEmpty() && !isListItem(block) && !block.textList()) {
            if (block == last)
                break;
            continue;
        }
        const TextAttributes attributes({}, block.blockFormat());
        const ListStyle style = attributes.listStyle();
        // A paragraph without a list style ends every open list, so equal items on either side of
        // it do not share one.
        if (style == ListStyle::None) {
            if (QTextList* list = block.textList())
                list->remove(block);
            open.clear();
        } else {
            const int level = attributes.listLevel();
            const QTextListFormat::Style wanted = listFormatStyle(style);
            // Closes deeper lists, and a list of the same level in another style. With decimal
            // items at levels 1, 2, 1, the third item closes level 2 and rejoins the first list as
            // number 2.
            while (!open.isEmpty() &&
                   (open.last().level > level || (open.last().level == level && open.last().style != wanted)))
                open.removeLast();
            QTextList* list = nullptr;
            if (!open.isEmpty() && open.last().level == level) {
                list = open.last().list;
            } else {
                // Keep the list that this item already starts, so that an edit does not make new ones.
                QTextList* current = block.textList();
                // Being first matters: when a plain paragraph splits a list, the items after it
                // still belong to the old list but do not start it, so they get a new one.
                if (current && formatMatches(current, wanted, level) && current->item(0) == block) {
                    list = current;
                } else {
                    QTextListFormat format;
                    format.setStyle(wanted);
                    format.setIndent(level);
                    list = QTextCursor(block).createList(format);
                }
                open.append(Open{level, wanted, list});
            }
            // Acts only when the item joins a list opened by an earlier item; a kept or newly
            // created list already holds the block.
            if (block.textList() != list)
                list->add(block);
        }
        if (block == last)
            break;
    }
}

} // namespace Platform::TextLists
