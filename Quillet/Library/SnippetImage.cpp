/*
 * Takes over type and bytes by move but does not own the snippet: the guarded pointer makes
 * snippet() return null once that is destroyed.
 */
#include "SnippetImage.h"

#include "JtSnippet.h"

namespace Quillet {

SnippetImage::SnippetImage(QString fileType, QByteArray imageData, JtSnippet* snippet)
    : m_fileType(std::move(fileType)), m_imageData(std::move(imageData)), m_snippet(snippet)
{
}

JtSnippet* SnippetImage::snippet() const { return m_snippet.data(); }

} // namespace Quillet
