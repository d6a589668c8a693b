/*
 * Holds the state behind the about window: which face is showing, whether the icon has appeared,
 * and the settings that decide which links and credits exist. The window calls in on clicks and
 * shows, and the model answers with signals.
 */
#include "CreditpaneModel.h"

#include "AboutWindow.h"
#include "Platform/Dispatch.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/RtfReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace Creditpane {

CreditpaneModel::CreditpaneModel(Settings settings, QObject* parent) : QObject(parent), m_settings(std::move(settings))
{
}

// The window is made without a parent and refers to this model, so it is deleted here while the
// model's members still exist.
CreditpaneModel::~CreditpaneModel()
{
    delete m_window.data();
}

QString CreditpaneModel::developerName() const
{
    return tr("The Quillet developers");
}

QString CreditpaneModel::developerDescription() const
{
    const QString text = tr("DEFAULT_DEVELOPER_DESCRIPTION");
    // An untranslated key stands for the built-in description.
    if (text != QLatin1String("DEFAULT_DEVELOPER_DESCRIPTION"))
        return text;
    return tr("A small team that writes tools for people who type a lot. Quillet is made on and for the Linux desktop.");
}

// Anything but a valid https address becomes an empty URL, which leaves out the website button.
QUrl CreditpaneModel::developerWebsiteURL() const
{
    const QUrl url(QStringLiteral(CREDITPANE_DEVELOPER_WEBSITE));
    return url.isValid() && url.scheme() == QLatin1String("https") ? url : QUrl();
}

// The window reads its documents while it is being built, so setDocumentsFolder() has to be called
// before that.
QString CreditpaneModel::documentPath(const QString& name) const
{
    return QDir(m_documentsFolder).filePath(name + QStringLiteral(".rtf"));
}

Platform::AttributedString CreditpaneModel::loadRTF(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto read = Platform::RtfReader::read(file.readAll());
    return read.ok() ? read.value() : Platform::AttributedString();
}

bool CreditpaneModel::rateLinksShown() const
{
    return m_settings.showAppStoreRateButton && storeReviewURL(m_settings.storePageURL, m_settings.appStoreID).isValid();
}

QUrl CreditpaneModel::storeReviewURL(const QUrl& storePage, const std::optional<QString>& appStoreID)
{
    if (!appStoreID || appStoreID->isEmpty())
        return {};
    QUrl url = storePage;
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return {};
    // Replaces the store page's own path: identifier 123 gives /app/id123. Tolerant mode keeps the
    // encoding just made, so a slash in the identifier stays %2F; the default mode would encode
    // the percent sign again.
    url.setPath(QStringLiteral("/app/id") + QString::fromLatin1(QUrl::toPercentEncoding(*appStoreID)), QUrl::TolerantMode);
    url.setQuery(QStringLiteral("action=write-review"));
    return url;
}

CreditpaneModel::IconCredit CreditpaneModel::iconCredit() const
{
    if (!m_settings.appIconCreator || m_settings.appIconCreator->isEmpty())
        return {};
    const QUrl link = m_settings.appIconCreatorURL.value_or(QUrl());
    // Without a valid link the credit is still shown, as plain text.
    return {true, tr("The app icon has been designed by %1.").arg(*m_settings.appIconCreator),
            link.isValid() ? link : QUrl()};
}

void CreditpaneModel::toggleFace()
{
    // The state changes before the signal, so a listener that asks the model sees the new face.
    m_aboutDeveloper = !m_aboutDeveloper;
    emit faceChanged(m_aboutDeveloper);
}

// The flag is not reset, so the entrance is scheduled once per model, however often the window is
// shown.
void CreditpaneModel::iconColumnShown()
{
    if (m_iconScheduled)
        return;
    m_iconScheduled = true;
    Platform::Dispatch::mainAfter(iconEntranceDelay, this, [this] {
        m_iconVisible = true;
        emit iconVisibleChanged(true);
    });
}

// The pointer clears itself if the window is deleted elsewhere; the next call then makes a new
// one, which opens on the current face.
AboutWindow* CreditpaneModel::aboutBoxWindow()
{
    if (!m_window)
        m_window = new AboutWindow(*this);
    return m_window;
}

void CreditpaneModel::showWindow()
{
    AboutWindow* window = aboutBoxWindow();
    // The size must be settled before centring. On a free area of 1920 × 1080 at the origin, a
    // window of 800 × 400 moves to 959 - 399 = 560 and 539 - 199 = 340.
    window->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace Creditpane
