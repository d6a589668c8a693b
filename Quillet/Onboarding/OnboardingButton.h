#pragma once

#include <QColor>
#include <QPropertyAnimation>
#include <QPushButton>

namespace Quillet {

// A large button of the first-start window: a top-to-bottom gradient from `color` (from
// `darkerColor` while pressed) to `darkerColor`, white text, a thin outline. Never disabled.
class OnboardingButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(qreal pressLevel READ pressLevel WRITE setPressLevel)
public:
    enum class Role { back, primary };
    OnboardingButton(Role role, const QString& text, QWidget* parent = nullptr);

    QColor color() const;
    QColor darkerColor() const;
    QSize sizeHint() const override;
    // How far the top of the fill has gone from `color` to `darkerColor`: 0 released, 1 pressed.
    qreal pressLevel() const { return m_pressLevel; }
    void setPressLevel(qreal level);
    QColor topColor() const;
    QPropertyAnimation* pressAnimation() const { return m_press; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void animatePress(qreal target);

    Role m_role;
    qreal m_pressLevel = 0;
    bool m_shownDown = false;
    QPropertyAnimation* m_press;
};

} // namespace Quillet
