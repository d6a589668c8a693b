/*
 * Paints a push button by hand and fades its fill between the released and the pressed look. Each
 * event goes through QPushButton first; when the down state has changed, an animation drives the
 * press level, whose setter asks for a repaint, and painting mixes the gradient's top colour from
 * that level.
 */
#include "OnboardingButton.h"

#include "OnboardingMotion.h"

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
    // The name must match the declared property, through which the animation reaches
    // setPressLevel.
    m_press = new QPropertyAnimation(this, "pressLevel", this);
    m_press->setDuration(OnboardingMotion::pressMilliseconds);
    m_press->setEasingCurve(QEasingCurve::OutQuad);
}

bool OnboardingButton::event(QEvent* event)
{
    // The base class comes first because it changes the down state; comparing before it would lag
    // one event behind.
    const bool handled = QPushButton::event(event);
    // Follows the button's down state, which a release off the button changes without a signal.
    if (isDown() != m_shownDown) {
        m_shownDown = isDown();
        animatePress(m_shownDown ? 1 : 0);
    }
    return handled;
}

void OnboardingButton::animatePress(qreal target)
{
    // A release mid-way turns back from where the fill is, without a jump.
    m_press->stop();
    m_press->setStartValue(m_pressLevel);
    m_press->setEndValue(target);
    m_press->start();
}

void OnboardingButton::setPressLevel(qreal level)
{
    m_pressLevel = level;
    update();
}

// At level 1 the top equals the bottom and the gradient turns flat. For the back button the red
// channel goes from 154 through 132 at level 0.5 to 110.
QColor OnboardingButton::topColor() const
{
    const QColor light = color();
    const QColor dark = darkerColor();
    const auto mix = [this](float from, float to) { return from + (to - from) * static_cast<float>(m_pressLevel); };
    return QColor::fromRgbF(mix(light.redF(), dark.redF()), mix(light.greenF(), dark.greenF()),
                            mix(light.blueF(), dark.blueF()), mix(light.alphaF(), dark.alphaF()));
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
    // Measured with the same mnemonic flag that painting uses, so an ampersand marking the
    // shortcut key adds no width.
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    return {text.width() + 2 * horizontalPadding, text.height() + 2 * verticalPadding};
}

void OnboardingButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the one-pixel outline, centred on its path, is not cut off at
    // the widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 5, 5);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, topColor());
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
