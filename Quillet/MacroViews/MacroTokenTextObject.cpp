/*
 * Puts macro tokens into a document's layout as badges: once registered, it is asked by Qt for the
 * size of an attachment and later to paint it. Both steps fetch the token from the character
 * format and build a fresh view from its current preview value. The hover state is one pointer and
 * amount, applied while painting.
 */
#include "MacroTokenTextObject.h"

#include "MacroTextAttachmentView.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

namespace Quillet {

MacroTokenTextObject::MacroTokenTextObject(QObject* parent) : QObject(parent) {}

void MacroTokenTextObject::install(QTextDocument& document)
{
    // The handler sits on the document's current layout, so a document given another layout needs
    // a new call.
    document.documentLayout()->registerHandler(Platform::TextAttributes::AttachmentObjectType, this);
}

std::shared_ptr<MacroTextAttachment> MacroTokenTextObject::tokenOf(const QTextFormat& format)
{
    const QVariant value = format.property(Platform::TextAttributes::AttachmentProperty);
    if (!value.canConvert<Platform::TextAttachment>())
        return nullptr;
    return value.value<Platform::TextAttachment>().payloadAs<MacroTextAttachment>();
}

QSizeF MacroTokenTextObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const auto token = tokenOf(format);
    return token ? MacroTextAttachmentView(token, token->previewValue()).size() : QSizeF();
}

void MacroTokenTextObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*,
                                      int positionInDocument, const QTextFormat& format)
{
    const auto token = tokenOf(format);
    if (!token)
        return;
    // Where the token was last drawn: the labeled-macro rewrite finds the edited token by it.
    token->setLocation(positionInDocument);
    MacroTextAttachmentView view(token, token->previewValue());
    // Compared by address, so another token with the same macro text stays plain.
    if (token.get() == m_hovered)
        view.setHoverAmount(m_hoverAmount);
    view.paint(*painter, rect.topLeft());
}

void MacroTokenTextObject::setHovered(const MacroTextAttachment* token, qreal amount)
{
    m_hovered = token;
    m_hoverAmount = amount;
}

} // namespace Quillet
