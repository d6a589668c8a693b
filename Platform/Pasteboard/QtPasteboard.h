#pragma once

#include "Pasteboard.h"

#include <QPointer>

class QClipboard;
class QMimeData;

namespace Platform {

// The clipboard through QClipboard and QMimeData; on X11 that is the CLIPBOARD selection.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QClipboard* clipboard, QObject* parent = nullptr);

    int changeCount() const override { return m_changeCount; }
    PasteboardItem contents() const override;
    Status write(const PasteboardItem& item, Marker marker, int* writtenAt) override;
    bool holdsOwnWrite(int writtenAt) const override;

    // Types that only the clipboard's protocol (or Qt) invents, never data of the user.
    static bool isProtocolType(const QString& type);

private:
    QClipboard* m_clipboard;
    int m_changeCount = 0;
    int m_writtenAt = -1;
    QPointer<QMimeData> m_written;
};

} // namespace Platform
