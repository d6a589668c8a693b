/*
 * Exercises macro tokens inside a real QTextEdit: hit testing, hover drawing, tooltips, context
 * menu, clicks and drags, and the font and colour metrics of a single badge. The fixture turns
 * macro text into tokens, puts the document into the editor and attaches the interaction object
 * that handles the viewport's events. Tests find a token by kind, turn it into a point in the
 * viewport and send events there, so the editor must be shown and laid out first. Positions are
 * looked up afresh for each use, because edits move the tokens.
 */
#include "Platform/ManualClock.h"
#include "Quillet/MacroViews/MacroTextAttachmentView.h"
#include "Quillet/MacroViews/MacroTokenInteraction.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace Quillet;
using Token = std::shared_ptr<MacroTextAttachment>;

namespace {

// Holds one macro of each kind the tests ask for. The order matters: tokens() reports in this
// order, and the removal test takes the options macro by its index 1.
const QStringList kMacros{
    QStringLiteral("%textfield:name=City:default=:textfield%"),
    QStringLiteral("%options:name=Size:default=0:name0=S:options%"),
    QStringLiteral("%date:dateLength=short:timeLength=none:date%"),
    QStringLiteral("%snippet:abbreviation=sig:snippet%"),
    QStringLiteral("%clipboard%"),
    QStringLiteral("%cursor%"),
    QStringLiteral("%specialKey:value=return:specialKey%"),
};

// Separators are left out, so the expected lists name only real entries, in menu order.
QStringList entries(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

// Matches the whole text and gives null when there is no such entry; callers trigger the result
// without a check.
QAction* entry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// A plain text edit holding "Dear " and one token of each kind, separated by spaces.
class TokenView : public testing::Test {
protected:
    TokenView()
    {
        // Fixes the time before the macros are processed, so the date token does not depend on
        // when the test runs.
        clock->setNow(QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC));
        Platform::TextAttributes attributes;
        attributes.setFontPointSize(14);
        Platform::AttributedString text(QStringLiteral("Dear ") + kMacros.join(u' ') + QStringLiteral(" end"),
                                        attributes);
        // Replaces the macro strings by tokens, each standing as one character in the document.
        JtSnippetMacroInterpreter::shared().processMacros(text, std::nullopt, true, {}, false);
        // The text object is local to this constructor, so the editor gets its own copy of the
        // document, parented to the editor.
        editor.setDocument(text.document().clone(&editor));
        // Created once the document is in place, so it works on the cloned document.
        interaction = new MacroTokenInteraction(editor);
        editor.resize(900, 160);
        editor.show();
        // The tests read token rectangles and drawn pixels, which need a window that is really on
        // screen. A fatal gtest check cannot be used inside a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }

    // Scans all positions once per known macro, so the result follows the order of kMacros and not
    // that of the document. Repeats are told apart by object and not by text, so a duplicated
    // token counts on its own.
    QList<Token> tokens() const
    {
        QList<Token> found;
        for (const QString& macro : kMacros)
            for (qsizetype i = 0; i < editor.document()->characterCount(); ++i)
                if (const auto token = tokenAt(i);
                    token && token->macroString() == macro && !found.contains(token))
                    found.append(token);
        return found;
    }
    // Goes from position to rectangle and back through the hit test at its centre, so both
    // directions have to agree. A position without a token has an empty rectangle and gives null.
    Token tokenAt(qsizetype position) const
    {
        const QRectF rect = interaction->tokenRect(position);
        return rect.isEmpty() ? nullptr : interaction->tokenAt(rect.center().toPoint());
    }
    Token token(MacroType type) const
    {
        for (const Token& t : tokens())
            if (t->type() == type)
                return t;
        return nullptr;
    }
    // Gives viewport coordinates, as the mouse events need. The token must still be in the
    // document, because the optional position is dereferenced unchecked.
    QPoint centre(const Token& t) const
    {
        return interaction->tokenRect(*interaction->tokenRange(*t)).center().toPoint();
    }
    // Reverses the token conversion: the object replacement character U+FFFC is swapped for its
    // token's macro string and other characters are copied. Blocks are joined without a line
    // break, which suits the single paragraph used here.
    QString macroText() const
    {
        QString text;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString fragment = it.fragment().text();
                for (QChar c : fragment) {
                    const auto t = c == QChar(0xFFFC)
                                       ? tokenAt(it.fragment().position() + fragment.indexOf(c))
                                       : nullptr;
                    text += t ? t->macroString() : QString(c);
                }
            }
        return text;
    }

    // Declared before the editor and therefore destroyed after it, so the fixed time lasts as long
    // as the editor does.
    Platform::ScopedManualClock clock;
    QTextEdit editor;
    MacroTokenInteraction* interaction = nullptr;
};

} // namespace

TEST_F(TokenView, drawsOneBadgeOfEachKindAndHighlightsTheHoveredOne)
{
    const QList<Token> all = tokens();
    ASSERT_EQ(all.size(), kMacros.size());
    QWidget* viewport = editor.viewport();

    const Token field = token(MacroType::textField);
    QTest::mouseMove(viewport, centre(field));
    EXPECT_EQ(interaction->hoveredToken(), field.get());
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    auto* fade = interaction->findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    // A picture taken during the fade would show a mixed colour, so the test waits for the
    // animation to stop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fade->state() == QAbstractAnimation::Stopped; }));

    const QImage image = editor.grab().toImage();
    // Without the environment variable no file is written; the image is used for the colour checks
    // either way.
    if (const QString path = qEnvironmentVariable("QUILLET_TOKEN_VIEW_SCREENSHOT"); !path.isEmpty())
        image.save(path);
    // The hovered badge is filled with the accent colour, the others are not.
    const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
    const auto filled = [&](const Token& t) {
        // Token rectangles are relative to the viewport but the image covers the whole editor with
        // its frame, hence the shift by the viewport's position.
        const QRect rect =
            interaction->tokenRect(*interaction->tokenRange(*t)).toRect().translated(viewport->pos());
        // Samples one pixel near the top right corner. For a badge at left 100 and top 20 with
        // width 60, that is (154, 24).
        const QColor inside = image.pixelColor(rect.left() + rect.width() - 6, rect.top() + 4);
        // Hue may differ by less than 20, which allows for blending with the accent. The
        // saturation limit rules out greys, for which Qt reports hue -1 and saturation 0.
        return qAbs(inside.hue() - accent.hue()) < 20 && inside.saturation() > 40;
    };
    EXPECT_TRUE(filled(field));
    EXPECT_FALSE(filled(token(MacroType::options)));
    // Drawing records where each token stands.
    for (const Token& t : all)
        EXPECT_EQ(t->location(), interaction->tokenRange(*t));

    // A cursor token is never highlighted and shows the arrow.
    const Token cursor = token(MacroType::cursor);
    QTest::mouseMove(viewport, centre(cursor));
    EXPECT_EQ(interaction->hoveredToken(), cursor.get());
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    // The cursor token counts as hovered, yet no fade may start for it.
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
    // A point at the bottom left of the viewport, away from the tokens, which must reset both the
    // hovered token and the mouse pointer.
    QTest::mouseMove(viewport, QPoint(2, viewport->height() - 2));
    EXPECT_EQ(interaction->hoveredToken(), nullptr);
    EXPECT_EQ(viewport->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(TokenView, tooltipIsTheKindsHelp)
{
    for (const Token& t : tokens()) {
        const QPoint point = centre(t);
        // Sending the help event directly avoids waiting for the hover delay. sendEvent returns
        // after the event is handled, so the tooltip text can be read on the next line.
        QHelpEvent help(QEvent::ToolTip, point, editor.viewport()->mapToGlobal(point));
        QApplication::sendEvent(editor.viewport(), &help);
        EXPECT_EQ(QToolTip::text(), helpText(t->type())) << t->macroString().toStdString();
    }
}

TEST_F(TokenView, menuEntriesDependOnTheKind)
{
    // Compared as a whole list, so the order of the entries is checked too.
    const QStringList full{"Settings", "Duplicate", "Copy", "Remove"};
    const QList<std::pair<MacroType, QStringList>> cases{
        {MacroType::snippet, QStringList{"Show source snippet"} + full},
        {MacroType::textField, full},
        {MacroType::key, full},
        {MacroType::cursor, {"Copy", "Remove"}},
    };
    for (const auto& [type, expected] : cases) {
        // The test owns the menu through the unique_ptr; deleting it also takes it off its parent,
        // so the editor does not delete it again.
        std::unique_ptr<QMenu> menu(interaction->makeContextMenu(token(type), &editor));
        EXPECT_EQ(entries(*menu), expected) << rawValue(type).toStdString();
    }
    QSignalSpy shown(interaction, &MacroTokenInteraction::showSourceSnippetRequested);
    std::unique_ptr<QMenu> menu(interaction->makeContextMenu(token(MacroType::snippet), &editor));
    entry(*menu, QStringLiteral("Show source snippet"))->trigger();
    ASSERT_EQ(shown.count(), 1);
    // The signal carries the snippet's abbreviation, not the whole macro string.
    EXPECT_EQ(shown.first().first().toString(), QStringLiteral("sig"));
}

TEST_F(TokenView, theOpenedMenuRemovesItsTokenEvenAfterEarlierEdits)
{
    const Token options = token(MacroType::options);
    const QPoint point = centre(options);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, editor.viewport()->mapToGlobal(point));
    // The call must return with the menu still open, because the test goes on to edit the document
    // beneath it.
    QApplication::sendEvent(editor.viewport(), &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);

    // Text typed before the token while the menu is open moves it.
    QTextCursor(editor.document()).insertText(QStringLiteral("Hello, "));
    // The 7 characters of "Hello, " have shifted the token since the menu opened. Removal has to
    // look the token up again; a remembered position would hit other text.
    entry(*menu, QStringLiteral("Remove"))->trigger();
    QString expected = QStringLiteral("Hello, Dear ") + kMacros.join(u' ') + QStringLiteral(" end");
    // Only the token disappears. The spaces on both sides stay, so the expected text has two in a
    // row at that place.
    expected.remove(kMacros[1]);
    EXPECT_EQ(macroText(), expected);
    EXPECT_EQ(tokens().size(), kMacros.size() - 1);
}

TEST_F(TokenView, duplicateAndCopyActOnTheToken)
{
    const Token date = token(MacroType::date);
    // Moves the token by 3 characters first, so duplicate has to find its present position.
    QTextCursor(editor.document()).insertText(QStringLiteral(">> "));
    interaction->duplicate(date);
    const qsizetype at = *interaction->tokenRange(*date);
    // The copy stands directly behind the original, with no space between. It must be an object of
    // its own with the same macro string.
    const Token copy = tokenAt(at + 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, date);
    EXPECT_EQ(copy->macroString(), date->macroString());

    // Puts known text on the clipboard, so the check below can pass only if copy replaces it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    interaction->copy(*token(MacroType::cursor));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("%cursor%"));
}

TEST_F(TokenView, clickAsksToEditTheMacroExceptForTheCursor)
{
    QSignalSpy edits(interaction, &MacroTokenInteraction::editMacroRequested);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, centre(token(MacroType::cursor)));
    EXPECT_EQ(edits.count(), 0);
    const Token key = token(MacroType::key);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, centre(key));
    ASSERT_EQ(edits.count(), 1);
    // Compares shared pointers: the signal must hand over the very token that was clicked, not an
    // equal one.
    EXPECT_EQ(edits.first().first().value<Token>(), key);
}

TEST_F(TokenView, dragCarriesTheMacroString)
{
    const Token clipboard = token(MacroType::clipboard);
    std::unique_ptr<QMimeData> data(interaction->makeDragData(*clipboard));
    EXPECT_EQ(data->text(), QStringLiteral("%clipboard%"));

    QSignalSpy drags(interaction, &MacroTokenInteraction::tokenDragStarted);
    const QPoint start = centre(clipboard);
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, start);
    // Ends the drag's own event loop, where the platform runs one.
    QTimer::singleShot(0, &editor,
                       [&] { QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, start); });
    // Built by hand so that the left button is reported as held during the move. The 30 pixel step
    // is well above Qt's default drag start distance of 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 0)),
                     editor.viewport()->mapToGlobal(QPointF(start + QPoint(30, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Where the platform runs a drag loop, this call returns only when the drag ends, which is why
    // the release was queued beforehand.
    QApplication::sendEvent(editor.viewport(), &move);
    ASSERT_EQ(drags.count(), 1);
    EXPECT_EQ(drags.first().first().value<Token>(), clipboard);
}

TEST(MacroTextAttachmentViewTest, sizeClassesFollowTheFontSize)
{
    using Metrics = MacroTextAttachmentView::Metrics;
    // Values just below and exactly at 20 and 40 show that a size on the limit already belongs to
    // the larger class: 19.9 still has the first metrics, 20 has the second.
    const QList<std::pair<qreal, Metrics>> cases{
        {12, {2, 2, 2.5}},   {19.9, {2, 2, 2.5}}, {20, {2.5, 8, 4}},
        {39.5, {2.5, 8, 4}}, {40, {4, 8, 4}},     {72, {4, 8, 4}},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(MacroTextAttachmentView::metrics(size), expected) << size;
}

TEST(MacroTextAttachmentViewTest, takesFontAndColourFromTheTextButNoBackground)
{
    Platform::TextAttributes attributes;
    attributes.setFontPointSize(24);
    attributes.setBold(true);
    attributes.setBackgroundColor(Qt::yellow);
    // No foreground is set here, so the colour must come from the palette's text role, while the
    // yellow background is dropped.
    const MacroTextAttachmentView bold(MacroTextAttachment::make(QStringLiteral("%cursor%"), attributes),
                                       QStringLiteral("Cursor"));
    EXPECT_EQ(bold.fontSize(), 24);
    EXPECT_TRUE(bold.isBold());
    EXPECT_EQ(bold.textAttributes().backgroundColor(), std::nullopt);
    EXPECT_EQ(bold.color(), QGuiApplication::palette().color(QPalette::Text));

    // The same attributes are used again, so this view is still bold at 24 points and differs only
    // in colour.
    attributes.setForegroundColor(Qt::red);
    const MacroTextAttachmentView red(MacroTextAttachment::make(QStringLiteral("%cursor%"), attributes),
                                      QStringLiteral("Cursor"));
    EXPECT_EQ(red.color(), QColor(Qt::red));
    // No font: Helvetica at 15 points.
    const MacroTextAttachmentView plain(MacroTextAttachment::make(QStringLiteral("%cursor%"), {}),
                                        QStringLiteral("Cursor"));
    EXPECT_EQ(plain.fontSize(), 15);
    EXPECT_FALSE(plain.isBold());
    // A loose bound that holds across fonts: 15 against 24 points is a ratio of 0.625, and bold
    // text widens the larger badge further.
    EXPECT_GT(plain.size().width(), red.size().width() / 2);
}
