#pragma once

#include "Platform/Text/AttributedString.h"

#include <QObject>
#include <optional>

namespace Quillet {

// The snippet text with its snippet macros expanded, which the previews of the editor and of
// the fill-in window show.
class GlobalSubstitutionPreviewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static GlobalSubstitutionPreviewModel& shared();

    const std::optional<Platform::AttributedString>& snippetMacroReplacementString() const { return m_text; }
    // Stores and then announces; every writer goes through here.
    void setSnippetMacroReplacementString(std::optional<Platform::AttributedString> text);

signals:
    void snippetMacroReplacementStringChanged();

private:
    std::optional<Platform::AttributedString> m_text;
};

} // namespace Quillet
