#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <memory>

namespace Quillet {

class JtSnippet;

// One image of an image snippet: the bytes of the image file and their uniform type. The
// editor decodes and shows it.
class SnippetImage {
public:
    SnippetImage(QString fileType, QByteArray imageData, JtSnippet* snippet);

    const QString& fileType() const { return m_fileType; }
    const QByteArray& imageData() const { return m_imageData; }
    JtSnippet* snippet() const;

private:
    QString m_fileType;
    QByteArray m_imageData;
    QPointer<JtSnippet> m_snippet;
};

using SnippetImages = QList<std::shared_ptr<SnippetImage>>;

} // namespace Quillet
