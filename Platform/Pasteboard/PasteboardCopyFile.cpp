#include "PasteboardCopyFile.h"

#include "Pasteboard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Platform {

namespace {

constexpr quint32 kMagic = 0x51434c50; // "QCLP"
constexpr quint32 kVersion = 1;
constexpr qsizetype kMaximumTypes = 256;
// Room for the type names and the lengths around the data.
constexpr qsizetype kMaximumFileBytes = PasteboardCopyFile::maximumBytes + 64 * 1024;

qsizetype sizeOf(const PasteboardItem& item)
{
    qsizetype size = 0;
    for (const auto& [type, data] : item.formats())
        size += type.size() * 2 + data.size();
    return size;
}

} // namespace

PasteboardCopyFile::PasteboardCopyFile(QString path) : m_path(std::move(path)) {}

bool PasteboardCopyFile::isSecret(const PasteboardItem& item)
{
    static const QStringList concealed{QStringLiteral("org.nspasteboard.ConcealedType"),
                                       QStringLiteral("application/x-nspasteboard-concealed-type")};
    if (item.data(PasteboardType::PasswordManagerHint).trimmed() == "secret")
        return true;
    return std::any_of(concealed.cbegin(), concealed.cend(),
                       [&](const QString& type) { return item.hasType(type); });
}

Status PasteboardCopyFile::save(const PasteboardItem& item)
{
    if (item.isEmpty() || isSecret(item) || sizeOf(item) > maximumBytes ||
        item.formats().size() > kMaximumTypes) {
        remove();
        return item.isEmpty() ? Status::success()
                              : Status::failure(QCoreApplication::translate(
                                    "Platform", "The clipboard's contents are not kept on disk."));
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        remove();
        return Status::failure(file.errorString());
    }
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << quint32(item.formats().size());
    for (const auto& [type, data] : item.formats())
        out << type << data;
    if (out.status() != QDataStream::Ok || !file.commit()) {
        remove();
        return Status::failure(file.errorString());
    }
    return Status::success();
}

std::optional<PasteboardItem> PasteboardCopyFile::load() const
{
    QFile file(m_path);
    const QFileInfo info(m_path);
    // Ours alone: a copy that someone else could have written is not trusted.
    if (info.isSymLink() || !info.isFile() || info.size() > kMaximumFileBytes ||
        (info.permissions() &
         (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)) ||
        !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(kMaximumFileBytes + 1);
    if (bytes.size() > kMaximumFileBytes)
        return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || count > kMaximumTypes)
        return std::nullopt;
    PasteboardItem item;
    for (quint32 i = 0; i < count; ++i) {
        QString type;
        QByteArray data;
        in >> type >> data;
        if (in.status() != QDataStream::Ok || type.isEmpty())
            return std::nullopt;
        if (!Pasteboard::isProtocolType(type))
            item.setData(type, data);
    }
    // What would not have been kept does not come back either.
    if (item.isEmpty() || isSecret(item) || sizeOf(item) > maximumBytes)
        return std::nullopt;
    return item;
}

void PasteboardCopyFile::remove()
{
    QFile::remove(m_path);
}

bool PasteboardCopyFile::exists() const
{
    return QFileInfo::exists(m_path);
}

} // namespace Platform
