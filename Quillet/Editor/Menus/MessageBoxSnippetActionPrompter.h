#pragma once

#include "SnippetActionPrompter.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QMessageBox;

namespace Quillet {

// The questions as window-modal message boxes over `parent`, waited for in place.
class MessageBoxSnippetActionPrompter final : public SnippetActionPrompter {
public:
    explicit MessageBoxSnippetActionPrompter(QWidget* parent = nullptr) : m_parent(parent) {}

    bool confirm(const Question& question) override;
    void tell(const QString& text, const QString& informativeText) override;

    // The box of a question, made but not shown; Cancel is its default button.
    static std::unique_ptr<QMessageBox> makeQuestionBox(const Question& question, QWidget* parent);

private:
    QPointer<QWidget> m_parent;
};

} // namespace Quillet
