#pragma once

#include "SnippetFilePreview.h"

#include <QString>

#include <optional>

namespace Quillet {

// What the preview window shows: the snippet of one file, or why that file cannot be shown.
// Each file replaces what the one before left, so a good file after a bad one shows again.
class PreviewViewModel {
public:
    explicit PreviewViewModel(const SnippetFilePreviewReader& reader);

    void showSnippetFile(const QString& path);

    // The snippet's title, abbreviation and text are shown.
    bool isStackShown() const { return m_stackShown; }
    const QString& title() const { return m_preview.title; }
    // Nothing: the abbreviation button is hidden; "" shows an empty button.
    const std::optional<QString>& abbreviation() const { return m_preview.abbreviation; }
    const Platform::AttributedString& text() const { return m_preview.text; }
    // Why the file is not shown; empty while it is.
    const QString& failure() const { return m_failure; }
    // The name of the file, for the window's title.
    const QString& fileName() const { return m_fileName; }

private:
    const SnippetFilePreviewReader& m_reader;
    SnippetFilePreview m_preview;
    bool m_stackShown = false;
    QString m_failure;
    QString m_fileName;
};

} // namespace Quillet
