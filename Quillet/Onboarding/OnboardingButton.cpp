#include "OnboardingButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

namespace Quillet {

namespace {

constexpr int verticalPadding = 5;
constexpr int horizontalPadding = 25;

} // namespace

OnboardingButton::OnboardingButton(Role role, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_role(role)
{
    QFont larger = font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    setFont(larger);
    setCursor(Qt::PointingHandCursor);
}

QColor OnboardingButton::color() const
{
    return m_role == Role::back ? QColor(0x9a, 0x9a, 0x9e) : palette().color(QPalette::Highlight);
}

QColor OnboardingButton::darkerColor() const
{
    return m_role == Role::back ? QColor(0x6e, 0x6e, 0x73) : color().darker(135);
}

QSize OnboardingButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    return {text.width() + 2 * horizontalPadding, text.height() + 2 * verticalPadding};
}

void OnboardingButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 5, 5);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, isDown() ? darkerColor() : color());
    fill.setColorAt(1, darkerColor());
    painter.fillPath(shape, fill);
    painter.setPen(QPen(darkerColor(), 1));
    painter.drawPath(shape);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        // Keyboard users see where Space would press.
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRoundedRect(frame.adjusted(3, 3, -3, -3), 3, 3);
    }
}

} // namespace Quillet
