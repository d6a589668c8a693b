/*
 * Flattens the library's categories into rows, with a title row wherever the source type changes,
 * and remembers the chosen row by index. load() rebuilds the rows and preselects one, choose()
 * moves the choice, and target() turns it back into a folder. The index has meaning only for the
 * current rows, so load() resets both together.
 */
#include "ImportSheetModel.h"

#include "Quillet/Library/JtCategory.h"
#include "Quillet/Navigation/LiveObject.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Quillet {

void ImportSheetModel::setFiles(const QStringList& paths, bool importAsPlainText)
{
    m_paths = paths;
    m_importAsPlainText = importAsPlainText;
}

QString ImportSheetModel::filesText() const
{
    QStringList names;
    for (const QString& path : m_paths)
        names.append(QFileInfo(path).fileName());
    return QCoreApplication::translate("ImportSheet", "Files: %1").arg(names.join(QStringLiteral(", ")));
}

void ImportSheetModel::load(const QList<JtCategory*>& categories, JtCategory* editorFolder, JtCategory* allSnippets)
{
    m_entries.clear();
    m_chosen = -1;
    // An editor folder of another type, Trash for instance, leaves this empty, and no row is then
    // matched by title.
    const QString editorTitle = editorFolder && editorFolder->type() == CategoryType::Folder ? editorFolder->title()
                                                                                              : QString();
    std::optional<SourceType> section;
    int allIndex = -1;
    for (JtCategory* category : categories) {
        const SourceType type = category->sourceType();
        if (type == SourceType::Public)
            continue;
        // Categories must arrive grouped by source type: General, Folders, Folders gives five
        // rows, with titles at 0 and 2.
        if (!section || *section != type) {
            section = type;
            m_entries.append({title(type), nullptr, true});
        }
        m_entries.append({category->title(), category, false});
        const int index = int(m_entries.size()) - 1;
        if (category == allSnippets)
            allIndex = index;
        if (!editorTitle.isEmpty() && category->title() == editorTitle)
            m_chosen = index;
    }
    // When neither is in the list the choice stays -1 and target() returns null.
    if (m_chosen < 0)
        m_chosen = allIndex;
}

bool ImportSheetModel::choose(int index)
{
    if (index < 0 || index >= m_entries.size() || m_entries.at(index).isSection)
        return false;
    m_chosen = index;
    return true;
}

JtCategory* ImportSheetModel::target() const
{
    if (m_chosen < 0 || m_chosen >= m_entries.size())
        return nullptr;
    return liveObject(m_entries.at(m_chosen).folder);
}

} // namespace Quillet
