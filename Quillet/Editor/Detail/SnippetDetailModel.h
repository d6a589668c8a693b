#pragma once

#include "Quillet/Values/SnippetType.h"

#include <QString>

namespace Quillet {

// What the editor window's detail column shows, without a widget: chosen by the number of
// selected snippets, the snippet's type, the two preview preferences and the column's width.
class SnippetDetailModel {
public:
    enum class Shown { noSnippet, count, images, editor, editorAndPreview, previewAlone };

    struct State {
        qsizetype selectedCount = 0;
        SnippetType type = SnippetType::plainText;
        bool previewMode = false;      // "ShowMacroReplacementPreviewInSnippetEditor"
        bool previewNextToText = true; // "ShowPreviewNextToEditorText"
        int width = 0;                 // the column's width in device-independent pixels
    };
    static Shown shown(const State& state);

    // Below this width the editor and the preview do not fit side by side.
    static constexpr int sideBySideWidth = 600;
    static constexpr int editorMinimumWidth = 200;
    static constexpr int previewWidth = 300;

    static QString noSnippetText();
    // n followed by " snippets".
    static QString countText(qsizetype count);
};

} // namespace Quillet
