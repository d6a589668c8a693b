#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

namespace Platform {
class AttributedString;
}

namespace Creditpane {

class AboutWindow;

// The about window's settings and rules, and the window itself, made on the first show and
// reused. Widget-free apart from making the window. Main thread.
class CreditpaneModel : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QUrl productPageURL;
        std::optional<QString> appIconCreator;
        std::optional<QUrl> appIconCreatorURL;
        std::optional<QString> appStoreID;
        std::optional<QString> extraInfo;
        bool showAppStoreRateButton = false;
        QString appIconName;
        // The store whose review page the rate links open; empty: no store, no rate links.
        QUrl storePageURL;
    };
    // The icon credit as shown: nothing, plain text, or a link.
    struct IconCredit {
        bool shown = false;
        QString text;
        QUrl link;
    };

    explicit CreditpaneModel(Settings settings, QObject* parent = nullptr);
    ~CreditpaneModel() override;

    const Settings& settings() const { return m_settings; }
    QString developerName() const;
    QString developerDescription() const;
    // Empty while the build names no website: its link is then hidden.
    QUrl developerWebsiteURL() const;

    // Where the documents "Acknowledgments" and "License Agreement" are read from (RTF files).
    static QString defaultDocumentsFolder() { return QStringLiteral(":/creditpane/documents"); }
    void setDocumentsFolder(const QString& folder) { m_documentsFolder = folder; }
    QString documentPath(const QString& name) const;
    // The document's text; empty for a missing, unreadable or malformed file.
    static Platform::AttributedString loadRTF(const QString& path);

    bool rateLinksShown() const;
    // The store's review page; the identifier is percent-encoded, an empty one is no page.
    static QUrl storeReviewURL(const QUrl& storePage, const std::optional<QString>& appStoreID);
    IconCredit iconCredit() const;

    bool showAboutDeveloper() const { return m_aboutDeveloper; }
    void toggleFace();
    // How long the window takes to turn from one face to the other.
    static constexpr int faceChangeMilliseconds = 350;

    // The application's icon fades in and grows a moment after the icon column first shows,
    // slowly, and stays.
    static constexpr double iconEntranceDelay = 0.25;
    static constexpr int iconEntranceMilliseconds = 4 * faceChangeMilliseconds;
    bool iconVisible() const { return m_iconVisible; }
    void iconColumnShown();

    // Makes the window on the first call; every call centres and raises the same window.
    void showWindow();
    AboutWindow* aboutBoxWindow();

signals:
    void faceChanged(bool aboutDeveloper);
    void iconVisibleChanged(bool visible);

private:
    Settings m_settings;
    QString m_documentsFolder = defaultDocumentsFolder();
    bool m_aboutDeveloper = false;
    bool m_iconVisible = false;
    bool m_iconScheduled = false;
    QPointer<AboutWindow> m_window;
};

} // namespace Creditpane
