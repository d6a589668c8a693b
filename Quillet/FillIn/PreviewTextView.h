#pragma once

#include <QLabel>

namespace Platform {
class AttributedString;
}

namespace Quillet {

// The finished snippet as it will read: formatted, wrapped at word boundaries, as tall as its
// text needs, and neither editable nor selectable.
class PreviewTextView final : public QLabel {
    Q_OBJECT
public:
    explicit PreviewTextView(QWidget* parent = nullptr);
    void setText(const Platform::AttributedString& text);
    // The height of the lines at the width it has, not at a guessed one.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace Quillet
