/*
 * Shows the model's text and a file icon above a bar without a measured end. The model sends no
 * signals, so whoever changes it has to call refresh() afterwards.
 */
#include "ImportProgressWindow.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

namespace Quillet {

ImportProgressWindow::ImportProgressWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Importing…"));
    setAccessibleName(tr("Importing snippets"));
    // With the customize hint, only the title bar is asked for, so no close button is requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_icon = new QLabel(this);
    m_text = new QLabel(this);
    // Leaves room for about 40 average characters, so short file names do not make the window
    // narrower.
    m_text->setMinimumWidth(m_text->fontMetrics().averageCharWidth() * 40);
    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0); // moves while the window is shown
    busy->setAccessibleName(tr("Import progress"));
    busy->setTextVisible(false);
    auto* column = new QVBoxLayout;
    column->addWidget(m_text);
    column->addWidget(busy);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_icon);
    layout->addLayout(column);
}

void ImportProgressWindow::refresh()
{
    m_text->setText(m_model.text());
    m_text->setAccessibleName(m_model.text());
    const int size = style()->pixelMetric(QStyle::PM_LargeIconSize) * 2;
    // Without a path there is no file to ask about, so the style's general file icon stands in.
    const QIcon icon = m_model.path().isEmpty() ? style()->standardIcon(QStyle::SP_FileIcon)
                                                : QFileIconProvider().icon(QFileInfo(m_model.path()));
    m_icon->setPixmap(icon.pixmap(size, size, QIcon::Normal));
}

} // namespace Quillet
