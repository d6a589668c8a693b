/*
 * Hands out one process-wide macro support: the installed one, or a fallback that returns each
 * text unchanged, so callers need no null check.
 */
#include "SnippetMacroSupport.h"

namespace Quillet {

namespace {

class NoMacros final : public SnippetMacroSupport {
public:
    QString expandedForTitle(const QString& text) override { return text; }
    Platform::AttributedString withTokens(const Platform::AttributedString& text) override { return text; }
    Platform::AttributedString withMacroStrings(const Platform::AttributedString& text) override { return text; }
    Platform::AttributedString withSnippetsExpanded(const Platform::AttributedString& text) override { return text; }
};

SnippetMacroSupport* installed = nullptr;

} // namespace

SnippetMacroSupport& SnippetMacroSupport::shared()
{
    static NoMacros none;
    return installed ? *installed : none;
}

// The pointer is not owned and must outlive its use; installing null brings the fallback back.
void SnippetMacroSupport::install(SnippetMacroSupport* support) { installed = support; }

} // namespace Quillet
