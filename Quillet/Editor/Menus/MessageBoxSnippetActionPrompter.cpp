/*
 * Asks and tells through modal message boxes, blocking the caller in exec() until the user
 * answers. makeQuestionBox() names the accepting button, and confirm() looks for that name
 * afterwards.
 */
#include "MessageBoxSnippetActionPrompter.h"

#include <QMessageBox>
#include <QPushButton>

namespace Quillet {

std::unique_ptr<QMessageBox> MessageBoxSnippetActionPrompter::makeQuestionBox(const Question& question,
                                                                              QWidget* parent)
{
    auto box =
        std::make_unique<QMessageBox>(question.destructive ? QMessageBox::Warning : QMessageBox::Question,
                                      question.text, question.text, QMessageBox::NoButton, parent);
    box->setInformativeText(question.informativeText);
    QPushButton* accept = box->addButton(
        question.acceptTitle, question.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    // confirm() recognises the button by this name, so the two strings must stay the same; the
    // title varies with the question.
    accept->setObjectName(QStringLiteral("accept"));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // A stray Return must never delete or convert anything.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Without a parent there is no window to block, so the box blocks the whole application.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

bool MessageBoxSnippetActionPrompter::confirm(const Question& question)
{
    const auto box = makeQuestionBox(question, m_parent);
    box->exec();
    // Cancel, Escape or no clicked button at all count as a refusal.
    return box->clickedButton() && box->clickedButton()->objectName() == QStringLiteral("accept");
}

void MessageBoxSnippetActionPrompter::tell(const QString& text, const QString& informativeText)
{
    QMessageBox box(QMessageBox::Warning, text, text, QMessageBox::Ok, m_parent);
    box.setInformativeText(informativeText);
    box.exec();
}

} // namespace Quillet
