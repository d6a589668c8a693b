/*
 * Builds one sample text in two styles: a bold 20-point opening, then red 15-point text with the
 * macros. Tests count its tokens, so adding or removing a macro here changes the four they expect.
 */
#pragma once

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttributes.h"

#include <QColor>
#include <QFont>

namespace QuilletTest {

// A formatted letter with four macros in a style of their own.
inline Platform::AttributedString formattedSample()
{
    using Platform::TextAttributes;
    TextAttributes large;
    large.setFontPointSize(20);
    // The bold format starts from the format of large, so the 20-point size carries over.
    QTextCharFormat boldFormat = large.charFormat();
    boldFormat.setFontWeight(QFont::Bold);
    Platform::AttributedString text(QStringLiteral("Dear "), TextAttributes(boldFormat, {}));
    TextAttributes red;
    red.setForegroundColor(QColor(200, 30, 30));
    red.setFontPointSize(15);
    text.append(QStringLiteral("%textfield:name=Name:default=:textfield%"), red);
    text.append(QStringLiteral(", thank you for the order of %date:dateLength=short:timeLength=none:date%.\n"
                               "%cursor%Kind regards, %clipboard%"),
                red);
    return text;
}

} // namespace QuilletTest
