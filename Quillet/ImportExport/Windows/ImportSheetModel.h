#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace Quillet {

class JtCategory;

// What the import sheet offers: "All Snippets" and the user's folders, each section under its
// title, and which one is chosen. Folders are kept by identity; the editor's folder is
// preselected by title (the last of equal titles), else "All Snippets". Public folders are
// never offered.
class ImportSheetModel {
public:
    struct Entry {
        QString title;
        QPointer<JtCategory> folder;
        bool isSection = false;
    };

    void setFiles(const QStringList& paths, bool importAsPlainText);
    const QStringList& paths() const { return m_paths; }
    bool importAsPlainText() const { return m_importAsPlainText; }
    // "Files: a.csv, b.textexpander, c.quillet"
    QString filesText() const;

    // `categories` in the library's order (the fixed "All Snippets" entry and the folders).
    void load(const QList<JtCategory*>& categories, JtCategory* editorFolder, JtCategory* allSnippets);
    const QList<Entry>& entries() const { return m_entries; }
    int chosenIndex() const { return m_chosen; }
    // Section titles cannot be chosen.
    bool choose(int index);
    // The chosen folder, when it still exists.
    JtCategory* target() const;

private:
    QStringList m_paths;
    bool m_importAsPlainText = false;
    QList<Entry> m_entries;
    int m_chosen = -1;
};

} // namespace Quillet
