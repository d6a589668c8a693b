#pragma once

#include <QLabel>

namespace Quillet {

// Text of lesser weight (explanations, notices, counts): a smaller font in a colour between
// the text and the background that still reads on the palette in use, light or dark.
class SecondaryLabel : public QLabel {
    Q_OBJECT
public:
    explicit SecondaryLabel(const QString& text = QString(), QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void followPalette();
    bool m_following = false;
};

// A symbol image drawn in the text colour of the widget's palette, sharp on its screen.
QPixmap symbolPixmap(const QString& symbolName, const QWidget& widget);

// A thin line between the parts of an editor.
QWidget* makeDivider(QWidget* parent);

} // namespace Quillet
