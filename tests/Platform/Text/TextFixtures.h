#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The sample files of tests/fixtures/text, read at run time from the source tree.
inline QByteArray textFixture(const char* name)
{
    QFile file(QStringLiteral(QUILLET_TEXT_FIXTURES "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
