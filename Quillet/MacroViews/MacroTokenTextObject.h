#pragma once

#include "Quillet/Macros/MacroTextAttachment.h"

#include <QObject>
#include <QTextObjectInterface>
#include <memory>

class QTextDocument;

namespace Quillet {

// Lays out and draws the macro tokens of a text document as badges. Attachments that are
// no macro token take no room.
class MacroTokenTextObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit MacroTokenTextObject(QObject* parent = nullptr);

    // Draws the tokens of `document` from now on.
    void install(QTextDocument& document);

    static std::shared_ptr<MacroTextAttachment> tokenOf(const QTextFormat& format);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                    const QTextFormat& format) override;

    // The token under the pointer, highlighted by `amount` (0 to 1).
    void setHovered(const MacroTextAttachment* token, qreal amount);

private:
    const MacroTextAttachment* m_hovered = nullptr;
    qreal m_hoverAmount = 0;
};

} // namespace Quillet
