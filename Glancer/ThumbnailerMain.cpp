// quillet-thumbnailer -s SIZE INPUT OUTPUT: the thumbnail of a snippet file as a PNG, for the
// file managers. A file that cannot be shown exits non-zero, so its default icon stays.
#include "PreviewThumbnail.h"
#include "SnippetFilePreview.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const QString& message, int code)
{
    std::fputs(qPrintable(message + u'\n'), stderr);
    return code;
}

QString localPath(const QString& argument)
{
    const QUrl url = QUrl::fromUserInput(argument, QDir::currentPath(), QUrl::AssumeLocalFile);
    return url.isLocalFile() ? url.toLocalFile() : argument;
}

} // namespace

int main(int argc, char** argv)
{
    // No display is needed, and none may be there.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    QImageReader::setAllocationLimit(64);
    const QStringList arguments = QGuiApplication::arguments();
    bool sizeRead = false;
    const int size = arguments.size() == 5 && arguments[1] == QLatin1String("-s") ? arguments[2].toInt(&sizeRead) : 0;
    if (!sizeRead || size < 1 || size > Quillet::PreviewThumbnail::MaximumSize)
        return fail(QGuiApplication::translate("ThumbnailerMain", "Usage: quillet-thumbnailer -s SIZE INPUT OUTPUT "
                                                                  "(SIZE from 1 to %1)")
                        .arg(Quillet::PreviewThumbnail::MaximumSize),
                    2);
    const QString input = localPath(arguments[3]);
    const Quillet::SnippetFilePreviewReader reader(Quillet::displayOnlyInterpreter());
    const auto preview = reader.read(input);
    if (!preview)
        return fail(input + QStringLiteral(": ") + preview.error(), 1);
    const QString output = localPath(arguments[4]);
    if (!Quillet::PreviewThumbnail::render(*preview, size).save(output, "PNG"))
        return fail(QGuiApplication::translate("ThumbnailerMain", "%1: the thumbnail cannot be written.").arg(output), 1);
    return 0;
}
