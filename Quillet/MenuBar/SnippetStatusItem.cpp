/*
 * Creates and destroys the tray icon as the preference asks, and paints both of its looks. The
 * constructor only listens for later changes, so the owner must call updateStatusItem() once to
 * get the first icon. Clicks leave as clicked(), and a flash puts the hollow icon in place and
 * then the filled one back.
 */
#include "SnippetStatusItem.h"

#include "Platform/Dispatch.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

namespace Quillet {

namespace {
constexpr double flashDuration = 0.2;
const QString showInMenuBarKey = QStringLiteral("ShowQiInMenuBar");
} // namespace

SnippetStatusItem::SnippetStatusItem(SettingsController& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    connect(&m_settings, &SettingsController::preferenceChanged, this, [this](const QString& key) {
        if (key == showInMenuBarKey)
            updateStatusItem();
    });
}

SnippetStatusItem::~SnippetStatusItem() = default;

QIcon SnippetStatusItem::icon(bool hollowed)
{
    // Drawn at several sizes so that trays of any scale get a sharp icon.
    QIcon result;
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    for (const int size : {16, 22, 32, 44, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal pen = qMax(1.0, size / 11.0);
        // Half of a pen's width falls outside the path it draws, so the box is inset to keep the
        // outline within the pixmap: at 22 pixels the pen is 2 wide and the box runs from 2 to 20.
        const QRectF box = QRectF(pixmap.rect()).adjusted(pen, pen, -pen, -pen);
        if (hollowed) {
            painter.setPen(QPen(ink, pen));
            painter.drawRoundedRect(box, size / 5.0, size / 5.0);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawRoundedRect(box, size / 5.0, size / 5.0);
        }
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(int(size * 0.62));
        painter.setFont(font);
        // On the filled box the letter takes the window colour, because ink on ink would not show.
        painter.setPen(hollowed ? ink : QGuiApplication::palette().color(QPalette::Window));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("Q"));
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

void SnippetStatusItem::updateStatusItem()
{
    if (m_settings.showAppInMenuBar()) {
        // An icon already present is kept, so repeated calls neither recreate it nor connect it
        // twice.
        if (m_tray)
            return;
        m_tray = std::make_unique<QSystemTrayIcon>(icon(false));
        m_tray->setToolTip(QStringLiteral("Quillet"));
        connect(m_tray.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // A plain click and a request for the context menu both count; double and
                    // middle clicks are ignored.
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                        emit clicked();
                });
        m_tray->show();
    } else {
        m_tray.reset();
    }
}

void SnippetStatusItem::flashStatusItemIcon()
{
    Platform::Dispatch::mainAsync(this, [this] {
        if (!m_tray)
            return;
        m_tray->setIcon(icon(true));
        Platform::Dispatch::mainAfter(flashDuration, this, [this] {
            // The preference may have removed the icon during the wait, so it is tested again.
            if (m_tray)
                m_tray->setIcon(icon(false));
        });
    });
}

} // namespace Quillet
