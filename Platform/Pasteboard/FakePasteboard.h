#pragma once

#include "Pasteboard.h"

namespace Platform {

// The clipboard of unit tests. The control surface plays another application: it copies
// something, reads what this program wrote, or makes the next write fail.
class FakePasteboard final : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    // Control surface.
    void copyFromOtherApplication(const PasteboardItem& item);
    PasteboardItem readFromOtherApplication(); // with the markers; emits ownContentsRead
    void setWriteFailure(Status failure) { m_writeFailure = std::move(failure); }
    Marker lastMarker() const { return m_lastMarker; }
    int writeCount() const { return m_writes; }

    int changeCount() const override { return m_changeCount; }
    PasteboardItem contents() const override { return m_contents; }
    Status write(const PasteboardItem& item, Marker marker, int* writtenAt) override;
    bool holdsOwnWrite(int writtenAt) const override { return m_ownWrite && writtenAt == m_changeCount; }

private:
    PasteboardItem m_contents;
    Marker m_lastMarker = Marker::None;
    int m_changeCount = 0;
    int m_writes = 0;
    bool m_ownWrite = false;
    Status m_writeFailure;
};

} // namespace Platform
