#pragma once

#include "Platform/Text/TextAttributes.h"

#include <QTextBlockFormat>
#include <QTextListFormat>

class QTextBlock;
class QTextDocument;

namespace Platform {

// The list items of a text document: a paragraph's list style and level live in its own
// format (TextAttributes), and the document shows them as QTextLists.
namespace TextLists {

QTextListFormat::Style listFormatStyle(TextAttributes::ListStyle style);
TextAttributes::ListStyle listStyle(QTextListFormat::Style style);

// The format of a block as paragraph attributes: without the document's object index, and with
// the list style and level of the QTextList it is in when the format does not name them (as in
// a document that read HTML).
QTextBlockFormat paragraphFormat(const QTextBlock& block);

// Puts the paragraphs that touch [from, to], and the list items next to them, into the
// QTextLists that their attributes ask for.
void link(QTextDocument& document, int from, int to);

} // namespace TextLists

} // namespace Platform
