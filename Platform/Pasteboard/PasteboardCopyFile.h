#pragma once

#include "PasteboardItem.h"
#include "Platform/Status.h"

#include <QString>
#include <optional>

namespace Platform {

// A private copy of the user's clipboard on disk (mode 0600), for the time this program serves
// it: an X11 selection dies with its owner, so after a crash the next start puts the copy back.
// Contents that their owner marked as a password are never written, nor contents larger than
// `maximumBytes`; an older copy is removed then, so that no stale contents come back.
class PasteboardCopyFile {
public:
    static constexpr qsizetype maximumBytes = qsizetype(16) << 20;

    explicit PasteboardCopyFile(QString path);

    const QString& path() const { return m_path; }
    // Replaces the copy with `item` (an empty item leaves no copy).
    Status save(const PasteboardItem& item);
    // The copy, or nothing when there is none or it cannot be read.
    std::optional<PasteboardItem> load() const;
    void remove();
    bool exists() const;

    // Whether the owner marked the contents as a password (KDE's password-manager hint, the
    // concealed markers), so that no history and no file keeps them.
    static bool isSecret(const PasteboardItem& item);

private:
    QString m_path;
};

} // namespace Platform
