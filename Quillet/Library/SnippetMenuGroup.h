#pragma once

#include "Platform/Store/ObjectID.h"
#include "Quillet/Values/SnippetType.h"

#include <QList>
#include <QString>

namespace Quillet {

class JtSnippet;

// One snippet as the snippet menu lists it.
struct SnippetMenuEntry {
    QString title; // shortened for the menu
    SnippetType type = SnippetType::plainText;
    QString abbreviation; // empty when none
    Platform::ObjectID objectID;
    // The plain text with macros by their titles in brackets, for the tool tip; filled in by
    // the menu. Empty: there is nothing to paste, and the entry cannot be chosen.
    QString contentString;
};

// The matching snippets of one folder title, in the menu's order.
struct SnippetMenuGroup {
    QString title;
    QList<SnippetMenuEntry> snippets;

    // Groups search results (fetched in folder-title order) by folder title: folders of the
    // same title share a group, snippets without a folder go under `noFolderTitle`, the groups
    // keep the order of the results and the snippets of a group are ordered by lowercased
    // title, equal titles in the order of the results.
    static QList<SnippetMenuGroup> group(const QList<JtSnippet*>& results, const QString& noFolderTitle);
    // A title of 26 or more characters (as the user counts them) becomes its first 26 and "…".
    static QString shortenedTitle(const QString& title);
};

} // namespace Quillet
