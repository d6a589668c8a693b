// A small program of the clipboard end-to-end tests, run on the test's X server:
//   own [other]  copies rich contents (or other contents) and keeps them until stdin closes
//   dump         prints every type on the clipboard with its data in base64, then "end"
//   expand [primary|copied-here]  saves the clipboard (or the primary selection) through the program's X11
//                     pasteboard, writes a snippet part, answers "reads N" to "status" (reads by
//                     the target), reads the clipboard through Qt on "selfread", and on
//                     "restore" puts the saved contents back
//   target       shows a window; on "paste" reads the clipboard as text and prints "pasted TEXT"
#include "Platform/Pasteboard/X11/X11Pasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

using namespace Platform;

namespace {

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

QByteArray pngImage()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 90, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Runs `onLine` for every line on standard input, and quits when it closes.
void followStandardInput(QObject* context, std::function<void(const QByteArray&)> onLine)
{
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, onLine] {
        char buffer[256];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            notifier->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (const QByteArray& line : QByteArray(buffer, size).split('\n'))
            if (!line.isEmpty())
                onLine(line);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    QClipboard* clipboard = QGuiApplication::clipboard();

    if (command == "dump") {
        const QMimeData* data = clipboard->mimeData();
        for (const QString& type : data ? data->formats() : QStringList())
            say(type.toUtf8() + '\t' + data->data(type).toBase64());
        say("end");
        return 0;
    }
    if (command == "own") {
        auto* data = new QMimeData;
        if (argc > 2) {
            data->setData(QStringLiteral("text/plain;charset=utf-8"), "copied meanwhile");
        } else {
            data->setData(QStringLiteral("text/plain;charset=utf-8"), "Gr\xc3\xbc\xc3\x9f"
                                                                      "e \xf0\x9f\x98\x80");
            data->setData(QStringLiteral("text/html"), "<meta charset=\"utf-8\"><b>Gr\xc3\xbc\xc3\x9f"
                                                       "e</b>");
            data->setData(QStringLiteral("image/png"), pngImage());
            data->setData(QStringLiteral("application/x-vendor-private"), QByteArray("\0\1\2\377", 4));
            // Larger than one request: it travels in pieces (INCR).
            QByteArray large(600 * 1024, '\0');
            for (qsizetype i = 0; i < large.size(); ++i)
                large[i] = char(i * 7 % 251);
            data->setData(QStringLiteral("application/x-vendor-large"), large);
        }
        clipboard->setMimeData(data);
        followStandardInput(&app, [](const QByteArray&) {});
        say("ready");
        return app.exec();
    }
    if (command == "expand") {
        const QByteArray option = argc > 2 ? QByteArray(argv[2]) : QByteArray();
        if (option == "copied-here") // something copied in this very program before
            clipboard->setText(QStringLiteral("copied here"));
        const std::unique_ptr<X11Pasteboard> pasteboard = X11Pasteboard::open(
            option == "primary" ? PasteboardSelection::Primary : PasteboardSelection::Clipboard);
        if (!pasteboard)
            return 3;
        const PasteboardItem saved = pasteboard->contents();
        PasteboardItem part;
        part.setText(QStringLiteral("snippet"));
        int writtenAt = 0;
        if (!pasteboard->write(part, Pasteboard::Marker::Transient, &writtenAt))
            return 2;
        int reads = 0;
        QObject::connect(pasteboard.get(), &Pasteboard::readByTarget, &app, [&reads] { ++reads; });
        followStandardInput(&app, [&](const QByteArray& line) {
            if (line == "status") {
                say("reads " + QByteArray::number(reads));
            } else if (line == "selfread") { // this very process's toolkit reads the clipboard
                say("self " + clipboard->text().toUtf8());
            } else if (line == "restore") {
                const Status status = pasteboard->restore(saved, writtenAt);
                say(status.ok ? QByteArray("restored") : "refused: " + status.error.toUtf8());
            }
        });
        say("written " + QByteArray::number(saved.formats().size()));
        return app.exec();
    }
    if (command == "target") {
        QWindow window;
        window.resize(200, 100);
        window.show();
        followStandardInput(&app, [clipboard](const QByteArray& line) {
            if (line == "paste")
                say("pasted " + clipboard->text().toUtf8());
        });
        say("ready");
        return app.exec();
    }
    return 1;
}
