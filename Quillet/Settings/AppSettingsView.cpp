#include "AppSettingsView.h"

#include "GeneralSettingsView.h"
#include "Platform/Symbols/Symbols.h"

#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// A pane at its fixed width, as tall as its content or at a fixed height; it scrolls when large
// fonts make the content taller than that.
class PaneFrame final : public QScrollArea {
public:
    PaneFrame(QWidget* pane, int width, int height) : m_width(width), m_height(height)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(pane);
    }
    // The tab widget asks every pane for its size; only the visible one has one.
    void setCurrent(bool current)
    {
        m_current = current;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        if (!m_current)
            return {0, 0};
        if (m_height > 0)
            return {m_width, m_height};
        const QWidget* pane = widget();
        const int height = pane->hasHeightForWidth() ? pane->heightForWidth(m_width) : pane->sizeHint().height();
        return {m_width, height};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A section shown or hidden changes the height the window should take.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int m_width;
    int m_height;
    bool m_current = false;
};

} // namespace

AppSettingsView::AppSettingsView(Services services, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(tr("Settings"));
    setAccessibleName(windowTitle());
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    layout->addWidget(m_tabs);
    m_tabs->addTab(new PaneFrame(new GeneralSettingsView(services.settings, services.loginItem, services.shortcuts,
                                                           services.sync, services.chooseSyncFolder), generalWidth, 0),
                   QIcon::fromTheme(QStringLiteral("preferences-system"),
                                    Platform::Symbols::icon(QStringLiteral("slider.horizontal.3"))),
                   tr("General"));
    m_tabs->addTab(new PaneFrame(new AbbreviationsSettingsView(services.settings, services.persistence,
                                                               std::move(services.chooseApplications)),
                                 abbreviationsWidth, abbreviationsHeight),
                   Platform::Symbols::icon(QStringLiteral("keyboard")), tr("Abbreviations"));
    m_tabs->addTab(new PaneFrame(new AutoPasteSettingsView(services.settings, services.sounds,
                                                           std::move(services.chooseSoundFile)),
                                 autoPasteWidth, 0),
                   Platform::Symbols::icon(QStringLiteral("doc.on.clipboard")), tr("Auto Paste"));
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        m_tabs->widget(tab)->setAccessibleName(m_tabs->tabText(tab));
    connect(m_tabs, &QTabWidget::currentChanged, this, &AppSettingsView::fitToCurrentPane);
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    fitToCurrentPane();
}

void AppSettingsView::fitToCurrentPane()
{
    // Hidden panes take no room, so the window takes the size of the visible one.
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        auto* pane = static_cast<PaneFrame*>(m_tabs->widget(tab));
        pane->setCurrent(tab == m_tabs->currentIndex());
        if (tab == m_tabs->currentIndex()) {
            pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            pane->setFixedSize(pane->sizeHint());
        } else {
            pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            pane->setMinimumSize(0, 0);
            pane->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The tab widget answers afresh; the window's layout would give its cached size.
    setFixedSize(m_tabs->sizeHint());
}

bool AppSettingsView::event(QEvent* event)
{
    // A pane's content changes its height (a section shown or hidden, another font).
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && m_tabs && m_tabs->currentWidget()
        && m_tabs->currentWidget()->size() != m_tabs->currentWidget()->sizeHint())
        fitToCurrentPane();
    return handled;
}

} // namespace Quillet
