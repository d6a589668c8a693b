#include "ScaleLibrary.h"

#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttributes.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"

#include <QList>

namespace QuilletTest {

namespace {

struct Reporter final : Quillet::PersistenceFailureReporter {
    QString failure;
    void storeUnavailable(const QString& message) override { failure = message; }
    void saveFailed(const QString& message) override { failure = message; }
};

// 50 to 400 characters of words, different for every snippet.
QString text(int index)
{
    static const QStringList words{
        QStringLiteral("kind"),     QStringLiteral("regards"), QStringLiteral("meeting"),
        QStringLiteral("invoice"),  QStringLiteral("address"), QStringLiteral("thanks"),
        QStringLiteral("tomorrow"), QStringLiteral("please"),  QStringLiteral("project")};
    const int length = 50 + int((quint64(index) * 7919) % 351);
    QString result = QStringLiteral("Snippet %1:").arg(index);
    for (int w = index; result.size() < length; ++w)
        result += QLatin1Char(' ') + words[w % words.size()];
    return result.left(length);
}

} // namespace

QString ScaleLibrary::abbreviation(int index)
{
    return (index % 1000 == 0 ? QStringLiteral("zq%1") : QStringLiteral("ab%1")).arg(index);
}

bool ScaleLibrary::make(const QString& storeFile, QString* error) const
{
    Reporter reporter;
    Quillet::PersistenceController controller({storeFile, QString()}, &reporter);
    Platform::ManagedObjectContext* context = controller.managedObjectContext();
    if (!context) {
        *error = reporter.failure;
        return false;
    }
    QList<Quillet::JtCategory*> made;
    for (int i = 0; i < folders; ++i) {
        Quillet::JtCategory* folder = controller.createFolder({});
        folder->setTitle(QStringLiteral("Folder %1").arg(i));
        made.append(folder);
    }
    Platform::TextAttributes bold;
    bold.setBold(true);
    for (int i = 0; i < snippets; ++i) {
        auto* snippet = context->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
        const QString content = text(i);
        snippet->setCategory(made[i % made.size()]);
        snippet->setAbbreviation(abbreviation(i));
        snippet->setTitle(content.left(24));
        if (i % 4 == 0) {
            Platform::AttributedString formatted(content);
            formatted.setAttributes(bold, {0, 7});
            snippet->setFormatted(Quillet::SnippetType::formatted);
            snippet->setAttributedStringTextWithAttachmetns(formatted);
        } else {
            snippet->setPlainText(content);
        }
        // Saved in parts, as a user's library grew, so that no save holds everything at once.
        if (i % 5000 == 4999 && !controller.save()) {
            *error = reporter.failure;
            return false;
        }
    }
    if (!controller.save()) {
        *error = reporter.failure;
        return false;
    }
    return true;
}

} // namespace QuilletTest
