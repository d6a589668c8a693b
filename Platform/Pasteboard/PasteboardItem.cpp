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
    for (const QString& type :
         {PasteboardType::PlainText, QStringLiteral("text/plain"), QStringLiteral("UTF8_STRING")})
        if (hasType(type))
            return QString::fromUtf8(data(type));
    return {};
}

} // namespace Platform
