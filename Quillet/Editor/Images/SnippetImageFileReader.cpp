/*
 * Turns dropped or chosen URLs into outcomes, one at a time through readOne(). The checks run from
 * cheap to costly: the URL, link resolution and stat(), file type, size, then the full read and a
 * trial decode. A default Outcome means skipped, while a refusal carries the file name and a
 * reason for the user.
 */
#include "SnippetImageFileReader.h"

#include "Platform/Images/ImageDecoding.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace Quillet {

namespace {

using Outcome = SnippetImageFileReader::Outcome;
using Origin = SnippetImageFileReader::Origin;

QString tr(const char* text)
{
    return QCoreApplication::translate("SnippetImageFileReader", text);
}

Outcome refused(const QString& name, const QString& reason)
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::refused;
    outcome.fileName = name;
    outcome.reason = reason;
    return outcome;
}

void logUnreadable(Origin origin, const QString& description)
{
    Platform::Log::write(origin == Origin::drop ? QStringLiteral("WARNING: #rg789d -") + description
                                                : QStringLiteral("ERROR: #dfiughbusghf - ") + description);
}

Outcome readOne(const QUrl& item, Origin origin)
{
    if (item.isEmpty() || !item.isValid()) {
        Platform::Log::write(QStringLiteral("WARNING: #sr<FkF nil"));
        return {};
    }
    if (!item.isLocalFile()) {
        logUnreadable(origin, QStringLiteral("not a local file"));
        return {};
    }
    const QString given = item.toLocalFile();
    // Taken from the path as given, so a refusal names the link the user picked and not its
    // target.
    const QString name = QFileInfo(given).fileName();
    // Links are followed to the file itself, so that what is read is what is checked.
    const QString path = QFileInfo(given).canonicalFilePath();
    struct stat status {};
    // canonicalFilePath() is empty for a missing file or a broken link. stat() has not run then,
    // so ENOENT stands in for errno.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0) {
        const QString description = QString::fromLocal8Bit(std::strerror(path.isEmpty() ? ENOENT : errno));
        logUnreadable(origin, description);
        return refused(name, tr("It could not be read."));
    }
    if (!S_ISREG(status.st_mode))
        return {}; // a folder, a device, a socket
    const Platform::Images::FileType type = Platform::Images::fileTypeOfFile(path);
    // A dropped file of a known other type ends here in silence; chosen in the dialog, it goes on
    // to the checks below and can be refused with a reason. Unknown types go on in both cases.
    if (origin == Origin::drop && type.isKnown && !type.isImage)
        return {};
    const QString fileType = type.identifier.isEmpty() ? QStringLiteral("public.heic") : type.identifier;
    if (status.st_size > SnippetImageFileReader::maximumFileSize)
        return refused(name, tr("It is larger than 64 MB."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(name, tr("It could not be read."));
    // One byte beyond the limit is asked for, so a file that grew after stat() still shows up as
    // too large: 67108864 bytes pass, 67108865 are refused.
    QByteArray data = file.read(SnippetImageFileReader::maximumFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(name, tr("It could not be read."));
    if (data.size() > SnippetImageFileReader::maximumFileSize)
        return refused(name, tr("It is larger than 64 MB."));
    // Bytes that show nothing are not stored: the snippet would paste an empty picture.
    if (Platform::Images::decode(data, 256).isNull())
        return refused(name, tr("It is not a picture that Quillet can show."));
    Outcome outcome;
    outcome.kind = Outcome::Kind::added;
    outcome.fileName = name;
    outcome.data = std::move(data);
    outcome.fileType = fileType;
    return outcome;
}

} // namespace

// A skipped or refused item still adds its outcome and does not stop the ones after it, so result
// i belongs to item i.
QList<Outcome> SnippetImageFileReader::read(const QList<QUrl>& items, Origin origin)
{
    QList<Outcome> outcomes;
    outcomes.reserve(items.size());
    for (const QUrl& item : items)
        outcomes.append(readOne(item, origin));
    return outcomes;
}

} // namespace Quillet
