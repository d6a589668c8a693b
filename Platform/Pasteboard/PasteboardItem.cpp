#include "PasteboardItem.h"

namespace Platform {

PasteboardItem::PasteboardItem(std::initializer_list<std::pair<QString, QByteArray>> formats)
{
    for (const auto& [type, data] : formats)
        setData(type, data);
}

void PasteboardItem::setData(const QString& type, const QByteArray& data)
{
    for (auto& format : m_formats) {
        if (format.first == type) {
            format.second = data;
            return;
        }
    }
    m_formats.append({type, data});
}

void PasteboardItem::setText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    setData(PasteboardType::Utf8String, utf8);
    setData(PasteboardType::PlainText, utf8);
    setData(PasteboardType::TextPlain, utf8);
    // STRING is Latin-1; each character it lacks becomes one "?".
    QByteArray latin1;
    for (const char32_t c : text.toUcs4())
        latin1.append(c <= 0xff ? char(c) : '?');
    setData(PasteboardType::String, latin1);
    setData(PasteboardType::Text, utf8);
}

QByteArray PasteboardItem::data(const QString& type) const
{
    for (const auto& [name, bytes] : m_formats)
        if (name == type)
            return bytes;
    return {};
}

bool PasteboardItem::hasType(const QString& type) const
{
    return std::any_of(m_formats.cbegin(), m_formats.cend(),
                       [&](const auto& format) { return format.first == type; });
}

QStringList PasteboardItem::types() const
{
    QStringList names;
    for (const auto& format : m_formats)
        names.append(format.first);
    return names;
}

QString PasteboardItem::plainText() const
{
    for (const QString& type : {PasteboardType::PlainText, PasteboardType::Utf8String,
                                PasteboardType::TextPlain, PasteboardType::Text})
        if (hasType(type))
            return QString::fromUtf8(data(type));
    if (hasType(PasteboardType::String))
        return QString::fromLatin1(data(PasteboardType::String));
    return {};
}

} // namespace Platform
