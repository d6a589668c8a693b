#include "FakePasteboard.h"

namespace Platform {

void FakePasteboard::copyFromOtherApplication(const PasteboardItem& item)
{
    m_contents = item;
    m_ownWrite = false;
    ++m_changeCount;
    emit changed();
}

PasteboardItem FakePasteboard::readAsClipboardManager() const
{
    PasteboardItem item = m_contents;
    if (m_ownWrite && m_lastMarker == Marker::Transient) {
        item.setData(PasteboardType::Transient, {});
        item.setData(PasteboardType::PasswordManagerHint, QByteArrayLiteral("secret"));
    }
    return item;
}

PasteboardItem FakePasteboard::readFromOtherApplication()
{
    if (m_ownWrite && !m_contents.isEmpty())
        emit readByTarget();
    return readAsClipboardManager();
}

Status FakePasteboard::write(const PasteboardItem& item, Marker marker, int* writtenAt)
{
    if (!m_writeFailure.ok)
        return m_writeFailure;
    if (m_failingWrite == m_writes + 1) {
        m_failingWrite = 0;
        return m_oneFailure;
    }
    m_contents = item;
    m_lastMarker = marker;
    m_ownWrite = true;
    ++m_writes;
    ++m_changeCount;
    if (writtenAt)
        *writtenAt = m_changeCount;
    emit changed();
    return Status::success();
}

Status FakePasteboard::clear()
{
    m_contents = {};
    m_lastMarker = Marker::None;
    m_ownWrite = false;
    ++m_changeCount;
    emit changed();
    return Status::success();
}

} // namespace Platform
