#include "PreviewViewModel.h"

#include <QFileInfo>

namespace Quillet {

PreviewViewModel::PreviewViewModel(const SnippetFilePreviewReader& reader) : m_reader(reader) {}

void PreviewViewModel::showSnippetFile(const QString& path)
{
    m_fileName = QFileInfo(path).fileName();
    auto preview = m_reader.read(path);
    m_stackShown = preview.ok();
    if (!preview) {
        // The snippet of an earlier file must not pass for this one's.
        m_preview = {};
        m_failure = preview.error();
        return;
    }
    m_preview = std::move(preview.value());
    m_failure.clear();
}

} // namespace Quillet
