/*
 * Asks in a modal box whether to open the system settings and waits for the answer.
 */
#include "MessageBoxAccessibilityAlert.h"

#include <QMessageBox>
#include <QPushButton>

namespace Quillet {

bool MessageBoxAccessibilityAlert::showAccessibilityAlert(const QString& messageText,
                                                          const QString& informativeText,
                                                          const QString& explanation)
{
    QMessageBox box;
    box.setText(messageText);
    box.setInformativeText(informativeText);
    box.setDetailedText(explanation);
    QPushButton* open = box.addButton(QObject::tr("Open System Settings"), QMessageBox::AcceptRole);
    box.addButton(QObject::tr("Deny"), QMessageBox::RejectRole);
    box.setDefaultButton(open);
    box.exec();
    // True for the Open button alone. Deny and Escape both give false, as the clicked button is
    // then a different one.
    return box.clickedButton() == open;
}

} // namespace Quillet
