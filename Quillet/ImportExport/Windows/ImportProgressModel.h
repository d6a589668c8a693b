#pragma once

#include <QString>

namespace Quillet {

// What the progress window says: the file being read and its place in the import.
class ImportProgressModel {
public:
    void setFile(const QString& path, int index, int count);
    const QString& path() const { return m_path; }
    QString text() const;

private:
    QString m_path;
    int m_index = 0;
    int m_count = 0;
};

} // namespace Quillet
