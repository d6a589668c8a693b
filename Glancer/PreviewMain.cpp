// quillet-preview FILE: shows the preview of one snippet file in a window.
#include "PreviewViewController.h"
#include "SnippetFilePreview.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet Preview"));
    QApplication::setDesktopFileName(QStringLiteral("org.quillet.Quillet.Preview"));
    // The file may come from anyone: no picture in it may claim more memory than this.
    QImageReader::setAllocationLimit(64);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs(qPrintable(QApplication::translate("PreviewMain", "Usage: quillet-preview FILE\n")), stderr);
        return 2;
    }
    const QUrl url = QUrl::fromUserInput(arguments[1], QDir::currentPath(), QUrl::AssumeLocalFile);
    Quillet::SnippetFilePreviewReader reader(Quillet::displayOnlyInterpreter());
    Quillet::PreviewViewController window(reader);
    window.showSnippetFile(url.isLocalFile() ? url.toLocalFile() : arguments[1]);
    window.show();
    return application.exec();
}
