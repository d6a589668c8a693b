#pragma once

#include <QString>

namespace Platform {

// Where a file panel opens: the folder last used with that panel in this run while it still
// exists, else the user's Documents folder where there is one, else the home folder. Never the
// working folder, which is wherever the program happened to be started from.
class FilePanelFolder {
public:
    QString startFolder() const;
    // A chosen file counts by the folder holding it, a chosen folder by itself.
    void remember(const QString& chosenPath);

private:
    QString m_last;
};

} // namespace Platform
