/*
 * Round-trips snippets through the drag format and checks what is refused: unknown lines, drags
 * not marked as our own, and plain text.
 */
#include "Quillet/Editor/Menus/SnippetDragPayload.h"

#include "Quillet/Library/JtSnippet.h"
#include "tests/Library/LibraryFixture.h"

#include <QMimeData>

using namespace Quillet;

class SnippetDragPayloadTest : public QuilletTest::LibraryFixture {};

TEST_F(SnippetDragPayloadTest, readsBackOwnDragsInOrderAndSkipsWhatIsNotASnippet)
{
    JtSnippet* first = snippet(QStringLiteral("one"));
    JtSnippet* second = snippet(QStringLiteral("two"));
    ASSERT_TRUE(controller->save());
    QMimeData data;
    // Second goes before first, so creation order would fail. The two added lines, one malformed
    // and one a fresh uuid that no snippet has, must drop out.
    data.setData(SnippetDragPayload::mimeType, SnippetDragPayload::encode({second, first}) + "not a uuid\n" +
                                                   QUuid::createUuid().toByteArray() + "\n");

    EXPECT_EQ(SnippetDragPayload::snippets(&data, true, *controller), (QList<JtSnippet*>{second, first}));
    // A drag from another program never moves our snippets, even with our uuids in it.
    EXPECT_TRUE(SnippetDragPayload::snippets(&data, false, *controller).isEmpty());
    EXPECT_FALSE(SnippetDragPayload::offersSnippets(&data, false));
    QMimeData text;
    // A bare uuid as plain text is no snippet drag, even from our own program.
    text.setText(first->uuid());
    EXPECT_FALSE(SnippetDragPayload::offersSnippets(&text, true));
}
