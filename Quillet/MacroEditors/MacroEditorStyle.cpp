#include "MacroEditorStyle.h"

#include "Platform/Symbols/Contrast.h"

#include <QEvent>
#include <QFrame>

namespace Quillet {

SecondaryLabel::SecondaryLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(true);
    QFont smaller = font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    setFont(smaller);
    followPalette();
}

void SecondaryLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_following)
        followPalette();
}

void SecondaryLabel::followPalette()
{
    m_following = true;
    QPalette shown = palette();
    const QColor text = shown.color(QPalette::Text);
    const QColor background = shown.color(QPalette::Window);
    shown.setColor(QPalette::WindowText,
                   Platform::Contrast::readable(shown.color(QPalette::PlaceholderText), text, background));
    setPalette(shown);
    m_following = false;
}

QWidget* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace Quillet
