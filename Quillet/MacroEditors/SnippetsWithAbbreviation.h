#pragma once

#include <QList>
#include <QString>

namespace Quillet {

class JtSnippet;
class PersistenceController;

namespace SnippetsWithAbbreviation {

// The snippets in use (neither in the trash nor in the public section) whose abbreviation is
// not empty, ordered by abbreviation (plain, case-sensitive comparison).
QList<JtSnippet*> fetch(PersistenceController& persistence);
// "abbreviation [title]", as menus and pickers list a snippet.
QString itemTitle(JtSnippet& snippet);
// The snippet's text with each macro as "[" + its type's title + "]", kept in the snippet.
QString itemToolTip(JtSnippet& snippet);

} // namespace SnippetsWithAbbreviation
} // namespace Quillet
