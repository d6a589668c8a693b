/*
 * Draws an opaque panel with a copy symbol, a title and a hint, and turns a press of any mouse
 * button on it into clicked(). It neither hides itself nor keeps time; that is left to whoever
 * shows it.
 */
#include "SnippetCopiedView.h"

#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace Quillet {

SnippetCopiedView::SnippetCopiedView(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    // A child widget paints no background by default, and the form beneath would show through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto* symbol = new QLabel(this);
    // Half as large again as the style's large icon: 32 becomes 48.
    const int extent = style()->pixelMetric(QStyle::PM_LargeIconSize) * 3 / 2;
    symbol->setPixmap(QIcon::fromTheme(QStringLiteral("edit-copy")).pixmap(extent, extent));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto* title = new QLabel(tr("Snippet has been copied"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* detail = new QLabel(tr("You can now paste it in your target app."), this);
    detail->setAlignment(Qt::AlignCenter);
    layout->addWidget(detail);
    setAccessibleName(tr("Snippet has been copied"));
}

void SnippetCopiedView::mousePressEvent(QMouseEvent* event)
{
    // An accepted press stops here instead of travelling on to the parent widget.
    event->accept();
    emit clicked();
}

} // namespace Quillet
