#pragma once

#include "Pasteboard.h"

namespace Platform {

// The clipboard of unit tests. The control surface plays another application: it copies
// something, reads what this program wrote (as the target, or as a clipboard manager), or
// makes the next write fail.
class FakePasteboard final : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    // Control surface.
    void copyFromOtherApplication(const PasteboardItem& item);
    // With the markers; a read of our own contents by the target emits readByTarget.
    PasteboardItem readFromOtherApplication();
    PasteboardItem readAsClipboardManager() const;
    void setWriteFailure(Status failure) { m_writeFailure = std::move(failure); }
    // Only the `nth` write from now fails (1 = the next), the others succeed.
    void failWrite(int nth, Status failure)
    {
        m_failingWrite = m_writes + nth;
        m_oneFailure = std::move(failure);
    }
    Marker lastMarker() const { return m_lastMarker; }
    int writeCount() const { return m_writes; }
    bool isEmpty() const { return m_contents.isEmpty(); }

    int changeCount() const override { return m_changeCount; }
    PasteboardItem contents() const override { return m_contents; }
    Status write(const PasteboardItem& item, Marker marker, int* writtenAt) override;
    bool holdsOwnWrite(int writtenAt) const override { return m_ownWrite && writtenAt == m_changeCount; }
    bool holdsTransientWrite() const override { return m_ownWrite && m_lastMarker == Marker::Transient; }
    Status clear() override;

private:
    PasteboardItem m_contents;
    Marker m_lastMarker = Marker::None;
    int m_changeCount = 0;
    int m_writes = 0;
    bool m_ownWrite = false;
    Status m_writeFailure;
    int m_failingWrite = 0;
    Status m_oneFailure;
};

} // namespace Platform
