#pragma once

#include "Quillet/Macros/MacroTextAttachment.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSizeF>
#include <memory>

class QPainter;

namespace Quillet {

// The badge that shows one macro token inside rich text: the kind's symbol and the preview
// text in a rounded frame that grows with the text's font and fills while hovered.
class MacroTextAttachmentView {
public:
    // The frame by size class of the font size.
    struct Metrics {
        qreal lineWidth;
        qreal cornerRadius;
        qreal outerPadding; // left and right, outside the frame
        bool operator==(const Metrics&) const = default;
    };
    static Metrics metrics(qreal fontSize);
    static QString symbolName(MacroType type);

    MacroTextAttachmentView(std::shared_ptr<MacroTextAttachment> macroTextAttachment, QString previewString,
                            bool isHovering = false);

    const std::shared_ptr<MacroTextAttachment>& macroTextAttachment() const { return m_attachment; }
    const QString& previewString() const { return m_previewString; }
    bool isHovering() const { return m_hoverAmount > 0; }
    // 0 to 1 while the highlight fades in.
    void setHoverAmount(qreal amount) { m_hoverAmount = amount; }
    qreal fontSize() const { return m_font.pointSizeF(); }
    bool isBold() const { return m_font.bold(); }
    // The attributes of the token's text without its background colour.
    const Platform::TextAttributes& textAttributes() const { return m_textAttributes; }
    // The colour of the symbol and the preview text.
    const QColor& color() const { return m_color; }
    const QFont& font() const { return m_font; }

    QSizeF size() const;
    // Draws the badge with its top left corner at `origin`.
    void paint(QPainter& painter, QPointF origin) const;
    // The symbol alone on a filled rounded square: what a drag of the token shows.
    QPixmap dragImage(qreal devicePixelRatio) const;

private:
    qreal symbolSize() const;
    void paintSymbol(QPainter& painter, QRectF rect) const;

    std::shared_ptr<MacroTextAttachment> m_attachment;
    QString m_previewString;
    qreal m_hoverAmount = 0;
    Platform::TextAttributes m_textAttributes;
    QFont m_font;
    QColor m_color;
};

} // namespace Quillet
