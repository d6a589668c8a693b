#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace QuilletTest {

// Keeps the Qt messages of every thread while it lives (one at a time), and still passes
// them on to the handler before it.
class MessageCatcher {
public:
    MessageCatcher()
    {
        {
            QMutexLocker lock(&mutex());
            caught().clear();
        }
        previous() = qInstallMessageHandler(&MessageCatcher::handle);
    }
    ~MessageCatcher() { qInstallMessageHandler(previous()); }
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    static QStringList containing(const QString& text)
    {
        QMutexLocker lock(&mutex());
        return caught().filter(text);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        {
            QMutexLocker lock(&mutex());
            caught().append(message);
        }
        if (previous())
            previous()(type, context, message);
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& caught()
    {
        static QStringList messages;
        return messages;
    }
};

// What Platform/Dispatch says of a guard made on a thread other than its object's.
inline QString offThreadGuard() { return QStringLiteral("A guard was made off its object's thread"); }

} // namespace QuilletTest
