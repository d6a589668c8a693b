/*
 * Builds the shell's three message boxes and shows them modally. Each show or ask method takes its
 * box from the matching make method, runs it until the user answers and destroys it on return. The
 * make methods share makeBox for the common parts and add just their buttons.
 */
#include "MessageBoxPresenter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Quillet {

namespace {

// The class is no QObject and has no tr of its own. Translations are looked up under the context
// name given here, so renaming it loses them.
QString tr(const char* text)
{
    return QCoreApplication::translate("MessageBoxPresenter", text);
}

std::unique_ptr<QMessageBox> makeBox(QMessageBox::Icon icon, const QString& text, const QString& informative,
                                     const QString& details)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(icon);
    box->setWindowTitle(QStringLiteral("Quillet"));
    box->setText(text);
    box->setInformativeText(informative);
    // The store's own message is shown as plain text, never read as markup.
    box->setTextFormat(Qt::PlainText);
    // With a detailed text the box grows a button to unfold it, which would be pointless for an
    // empty message.
    if (!details.isEmpty())
        box->setDetailedText(details);
    box->setAccessibleName(text);
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> MessageBoxPresenter::makeStoreUnavailableBox(const QString& message,
                                                                          const QString& storeFile)
{
    // The path stands in the visible text, where the user needs it to find the file; the technical
    // message goes into the details.
    auto box = makeBox(
        QMessageBox::Critical, tr("Quillet cannot open your snippet library."),
        tr("The library file was left untouched:\n%1\n\nQuillet will quit now.").arg(storeFile), message);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox> MessageBoxPresenter::makeSaveFailedBox(const QString& message)
{
    auto box = makeBox(QMessageBox::Warning, tr("Your changes could not be saved."),
                       tr("They are kept while Quillet runs and saving is tried again."), message);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox> MessageBoxPresenter::makeQuitAfterFailedSaveBox(const QString& message)
{
    auto box = makeBox(QMessageBox::Warning, tr("Could not save changes while quitting. Quit anyway?"),
                       tr("Quitting now will lose any changes you have made since the last successful save"),
                       message);
    box->addButton(tr("Quit anyway"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Return and Escape both lead to Cancel, so losing changes takes a deliberate choice of the
    // other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

void MessageBoxPresenter::showStoreUnavailable(const QString& message, const QString& storeFile)
{
    makeStoreUnavailableBox(message, storeFile)->exec();
}

void MessageBoxPresenter::showSaveFailed(const QString& message)
{
    makeSaveFailedBox(message)->exec();
}

ShellPresenter::QuitAnswer MessageBoxPresenter::askQuitAfterFailedSave(const QString& message)
{
    const auto box = makeQuitAfterFailedSaveBox(message);
    box->exec();
    // The button pointers stay inside the make method, so the answer is read from the role.
    // Anything but the destructive role counts as Cancel.
    return box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole ? QuitAnswer::QuitAnyway
                                                                                 : QuitAnswer::Cancel;
}

} // namespace Quillet
