#include "QtPasteboard.h"

#include <QCoreApplication>
#include <QMimeData>

namespace Platform {

namespace {

// X11 target names that Qt derives from "text/plain" itself; as MIME types they mean nothing.
bool isDerivedTextTarget(const QString& type)
{
    return type == PasteboardType::Utf8String || type == PasteboardType::String ||
           type == PasteboardType::Text;
}

} // namespace

QtPasteboard::QtPasteboard(QClipboard* clipboard, PasteboardSelection selection, QObject* parent)
    : Pasteboard(parent), m_clipboard(clipboard),
      m_mode(selection == PasteboardSelection::Primary ? QClipboard::Selection : QClipboard::Clipboard)
{
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != m_mode)
            return;
        ++m_changeCount;
        emit changed();
    });
}

PasteboardItem QtPasteboard::contents() const
{
    PasteboardItem item;
    const QMimeData* data = m_clipboard->mimeData(m_mode);
    if (!data)
        return item;
    // Our own part still on the clipboard: its password-manager hint is ours too, not the user's.
    const bool ours = data == m_written.data();
    for (const QString& type : data->formats())
        if (!isProtocolType(type) && !(ours && type == PasteboardType::PasswordManagerHint))
            item.setData(type, data->data(type));
    return item;
}

Status QtPasteboard::write(const PasteboardItem& item, Marker marker, int* writtenAt)
{
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : item.formats())
        if (!isDerivedTextTarget(type))
            data->setData(type, bytes);
    if (marker == Marker::Transient) {
        data->setData(PasteboardType::Transient, {});
        data->setData(PasteboardType::PasswordManagerHint, QByteArrayLiteral("secret"));
    }
    const int before = m_changeCount;
    m_clipboard->setMimeData(data, m_mode); // takes the data
    if (m_changeCount == before)            // a platform that does not report its own changes
        ++m_changeCount;
    m_written = data;
    m_writtenAt = m_changeCount;
    if (writtenAt)
        *writtenAt = m_writtenAt;
    if (m_clipboard->mimeData(m_mode) != data)
        return Status::failure(
            QCoreApplication::translate("Platform", "The clipboard did not take the contents."), true);
    return Status::success();
}

bool QtPasteboard::holdsOwnWrite(int writtenAt) const
{
    // Once another application copies, Qt drops the data we wrote.
    return writtenAt == m_writtenAt && writtenAt == m_changeCount && m_written &&
           m_clipboard->mimeData(m_mode) == m_written.data();
}

bool QtPasteboard::holdsTransientWrite() const
{
    return m_written && m_clipboard->mimeData(m_mode) == m_written.data() &&
           m_written->hasFormat(PasteboardType::Transient);
}

Status QtPasteboard::clear()
{
    m_clipboard->clear(m_mode);
    m_written.clear();
    ++m_changeCount;
    return Status::success();
}

} // namespace Platform
