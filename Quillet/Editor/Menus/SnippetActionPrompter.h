#pragma once

#include <QString>

namespace Quillet {

// The questions and messages of the snippet menus and the toolbar. The window shows message
// boxes; tests answer without a screen.
class SnippetActionPrompter {
public:
    struct Question {
        QString text;
        QString informativeText;
        QString acceptTitle; // the button that goes ahead
        bool destructive = false;
    };

    virtual ~SnippetActionPrompter() = default;
    // True when the user goes ahead.
    virtual bool confirm(const Question& question) = 0;
    virtual void tell(const QString& text, const QString& informativeText) = 0;
};

} // namespace Quillet
