// A text widget of another application for the expansion end-to-end tests: it says "ready" once
// it has the keyboard focus, and prints its whole text, in base64, after every change.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>

namespace {

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("textwidget"));
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("Text widget"));
    edit.resize(400, 200);
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &edit,
                     [&] { say("text " + edit.toPlainText().toUtf8().toBase64()); });
    edit.show();
    auto* focus = new QTimer(&edit);
    QObject::connect(focus, &QTimer::timeout, &edit, [&, focus] {
        edit.activateWindow();
        edit.setFocus();
        if (edit.isActiveWindow() && edit.hasFocus()) {
            focus->stop();
            say("ready");
        }
    });
    focus->start(50);
    return app.exec();
}
