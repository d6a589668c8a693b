#pragma once

#include <QColor>
#include <QPushButton>

namespace Quillet {

// A large button of the first-start window: a top-to-bottom gradient from `color` (from
// `darkerColor` while pressed) to `darkerColor`, white text, a thin outline. Never disabled.
class OnboardingButton : public QPushButton {
    Q_OBJECT
public:
    enum class Role { back, primary };
    OnboardingButton(Role role, const QString& text, QWidget* parent = nullptr);

    QColor color() const;
    QColor darkerColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Role m_role;
};

} // namespace Quillet
