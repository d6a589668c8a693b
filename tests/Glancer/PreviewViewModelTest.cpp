/*
 * Writes snippet files to a temporary folder, passes their paths to one view model and checks what
 * that model then holds. A path goes through the reader into the model, which ends up with either
 * a title, an abbreviation and a text, or a failure reason. The same model takes several files in
 * a row within a test, so the checks also cover what may not carry over from the file before. The
 * token tests look at the first macro badge in the shown text and at the frame metrics that follow
 * from its font size.
 */
#include "Glancer/PreviewViewModel.h"
#include "GlancerSamples.h"

#include "Quillet/MacroViews/MacroTextAttachmentView.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <gtest/gtest.h>

using namespace Quillet;
using namespace QuilletTest;

namespace {

class PreviewViewModelTest : public testing::Test {
protected:
    QString file(const QString& name, const QByteArray& bytes) { return writeFile(folder, name, bytes); }
    // The file name is fixed, so a later call in the same test reuses the path of an earlier one.
    // Show each file before making the next.
    QString snippetFile(const QByteArray& text)
    {
        return file(QStringLiteral("s.quillet"), snippetRecord(QStringLiteral("T"), QStringLiteral("t;"), text).toXml());
    }
    // The badge of the first token of the shown text.
    std::optional<MacroTextAttachmentView> firstToken() const
    {
        // Pictures are attachments too. The payload cast gives null for those, so they are passed
        // over.
        for (const auto& found : model.text().attachments())
            if (auto token = found.attachment.payloadAs<MacroTextAttachment>())
                return MacroTextAttachmentView(token, token->previewValue());
        return std::nullopt;
    }

    // Members are built in this order, and the model takes the reader, so the reader has to stand
    // before it.
    QTemporaryDir folder;
    SnippetFilePreviewReader reader{displayOnlyInterpreter()};
    PreviewViewModel model{reader};
};

} // namespace

TEST_F(PreviewViewModelTest, aGoodFileAfterABadOneShowsAgain)
{
    const QString good = file(QStringLiteral("good.quillet"),
                              snippetRecord(QStringLiteral("Hello"), QString(), rtfdOf(QStringLiteral("Hi"))).toBinary());
    // Well-formed XML with an array at the top, so it fails on its content and not because it is
    // missing or cut short.
    const QString bad = file(QStringLiteral("bad.quillet"), QByteArray("<plist><array/></plist>"));
    model.showSnippetFile(good);
    EXPECT_TRUE(model.isStackShown());
    EXPECT_EQ(model.fileName(), QStringLiteral("good.quillet"));

    model.showSnippetFile(bad);
    EXPECT_FALSE(model.isStackShown());
    EXPECT_EQ(model.fileName(), QStringLiteral("bad.quillet"));
    EXPECT_FALSE(model.failure().isEmpty());
    // Nothing of the good file stays to be taken for the bad one's.
    EXPECT_EQ(model.title(), QString());
    EXPECT_EQ(model.text().string(), QString());

    model.showSnippetFile(good);
    EXPECT_TRUE(model.isStackShown());
    EXPECT_EQ(model.failure(), QString());
    EXPECT_EQ(model.title(), QStringLiteral("Hello"));
    EXPECT_EQ(model.abbreviation(), QString());
    EXPECT_EQ(model.text().string(), QStringLiteral("Hi"));
}

// The token's frame follows the size of the text around the macro.
TEST_F(PreviewViewModelTest, tokensTakeTheSizeOfTheirText)
{
    using Metrics = MacroTextAttachmentView::Metrics;
    // The sizes sit on both sides of each step: 19 to 20 changes all three numbers, 39 to 40
    // changes only the first.
    const struct {
        int points;
        Metrics metrics;
    } cases[] = {
        {12, {2, 2, 2.5}}, {19, {2, 2, 2.5}}, {20, {2.5, 8, 4}}, {24, {2.5, 8, 4}},
        {39, {2.5, 8, 4}}, {40, {4, 8, 4}},   {48, {4, 8, 4}},
    };
    for (const auto& c : cases) {
        model.showSnippetFile(snippetFile(rtfAt(c.points, "a %cursor% b")));
        const auto token = firstToken();
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(token) << c.points;
        EXPECT_EQ(token->fontSize(), c.points);
        EXPECT_EQ(MacroTextAttachmentView::metrics(token->fontSize()), c.metrics) << c.points;
    }
}

TEST_F(PreviewViewModelTest, tokensTakeTheStyleOfTheirText)
{
    // Without any font: Helvetica at 15 points, not bold.
    model.showSnippetFile(snippetFile("plain %clipboard%"));
    auto token = firstToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->fontSize(), 15);
    EXPECT_FALSE(token->isBold());
    EXPECT_EQ(MacroTextAttachmentView::metrics(15), (MacroTextAttachmentView::Metrics{2, 2, 2.5}));

    // The three RTF words set bold, text colour 1 and highlight 1. The first two must reach the
    // token, the third must not.
    model.showSnippetFile(snippetFile(rtfAt(14, "%clipboard%", "\\b\\cf1\\highlight1")));
    token = firstToken();
    ASSERT_TRUE(token);
    EXPECT_TRUE(token->isBold());
    EXPECT_EQ(token->color(), QColor(255, 0, 0));
    // The highlight of the text stays off the token's own label.
    EXPECT_FALSE(token->textAttributes().backgroundColor().has_value());
    EXPECT_EQ(MacroTextAttachmentView::symbolName(token->macroTextAttachment()->type()), QStringLiteral("doc.on.clipboard"));
}
