/*
 * Turns three updater signals into message boxes that delete themselves when closed. The updater
 * is the context of the connections, so they last as long as it does, and the parent callback must
 * stay callable that long. It is asked anew for each alert, so a box gets the window that fits at
 * that moment.
 */
#include "UpdateAlerts.h"

#include "Platform/Updates/Updater.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace Quillet {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("UpdateAlerts", text); }

// Returns at once, so the box lives on the heap. Plain text is the default, so markup in a version
// or error message is shown literally.
void show(QWidget* parent, QMessageBox::Icon icon, const QString& text, Qt::TextFormat format = Qt::PlainText)
{
    auto* box = new QMessageBox(icon, tr("Check for Updates"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(format);
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    box->show();
}

} // namespace

void showUpdateAlerts(Platform::Updater& updater, std::function<QWidget*()> parent)
{
    QObject::connect(&updater, &Platform::Updater::updateAvailable, &updater,
                     [parent](const QString& version, const QUrl& link, bool) {
                         // This box is rich text, so the version is escaped: "<" becomes "&lt;"
                         // instead of starting a tag.
                         QString text = tr("Version %1 is available.").arg(version.toHtmlEscaped());
                         if (link.isValid()) {
                             // An "&" between query items becomes "&amp;", and quotes cannot end
                             // the href attribute early.
                             const QString address = link.toString(QUrl::FullyEncoded).toHtmlEscaped();
                             text += QStringLiteral("<br><a href=\"%1\">%1</a>").arg(address);
                         }
                         show(parent(), QMessageBox::Information, text, Qt::RichText);
                     });
    QObject::connect(&updater, &Platform::Updater::upToDate, &updater, [parent](const QString& version) {
        show(parent(), QMessageBox::Information, tr("Quillet %1 is the newest version.").arg(version));
    });
    QObject::connect(&updater, &Platform::Updater::checkFailed, &updater, [parent](const QString& message) {
        show(parent(), QMessageBox::Warning, tr("The check for updates failed: %1").arg(message));
    });
}

} // namespace Quillet
