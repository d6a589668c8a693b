/*
 * Keeps the current file's path and place, and words them as a line of text for the progress
 * window.
 */
#include "ImportProgressModel.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Quillet {

void ImportProgressModel::setFile(const QString& path, int index, int count)
{
    m_path = path;
    m_index = index;
    m_count = count;
}

QString ImportProgressModel::text() const
{
    // An empty path stands for an import that has not named a file yet.
    if (m_path.isEmpty())
        return QCoreApplication::translate("ImportProgress", "Reading…");
    return QCoreApplication::translate("ImportProgress", "Reading “%1” (file %2 of %3)")
        .arg(QFileInfo(m_path).fileName())
        .arg(m_index + 1)
        .arg(m_count);
}

} // namespace Quillet
