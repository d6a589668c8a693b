#pragma once

#include "Pasteboard.h"

#include <QClipboard>
#include <QPointer>

class QMimeData;

namespace Platform {

// The clipboard through QClipboard and QMimeData, for sessions without X11. Qt does not say who
// reads the contents, so it never reports a read by the target.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QClipboard* clipboard,
                          PasteboardSelection selection = PasteboardSelection::Clipboard,
                          QObject* parent = nullptr);

    int changeCount() const override { return m_changeCount; }
    PasteboardItem contents() const override;
    Status write(const PasteboardItem& item, Marker marker, int* writtenAt) override;
    bool holdsOwnWrite(int writtenAt) const override;
    bool holdsTransientWrite() const override;
    Status clear() override;

private:
    QClipboard* m_clipboard;
    QClipboard::Mode m_mode;
    int m_changeCount = 0;
    int m_writtenAt = -1;
    QPointer<QMimeData> m_written;
};

} // namespace Platform
