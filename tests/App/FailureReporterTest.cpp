/*
 * Checks by which route a storage failure reaches the user. A library that cannot be opened goes
 * to the presenter together with its file path, while a failed save goes to the notifier and falls
 * back to the presenter when no notification can be shown. Each test builds its own presenter and
 * reporter and counts what arrived.
 */
#include "AnsweringPresenter.h"
#include "Platform/Notifications/FakeNotifier.h"
#include "Platform/Paths.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/App/AppFailureReporter.h"
#include "Quillet/Library/PersistenceController.h"
#include "tests/support/StderrCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace Quillet;
using QuilletTest::AnsweringPresenter;

namespace {

TEST(AppFailureReporter, aLibraryThatCannotBeOpenedIsShownWithItsFileAndLeftUntouched)
{
    const QString store = Platform::Paths::storeFile();
    // These bytes are not a database, so opening fails although the file exists.
    const QByteArray garbage("this is not a library, but it may be the user's only copy");
    {
        // The inner block closes the file, so its bytes are on disk before the controller tries to
        // open it.
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    AnsweringPresenter presenter;
    AppFailureReporter reporter(presenter, nullptr, store);
    QuilletTest::StderrCapture log;
    PersistenceController controller({store, Platform::Paths::legacyStoreFile()}, &reporter);
    // Without a usable store there is no context at all, so callers have to expect null here.
    EXPECT_EQ(controller.managedObjectContext(), nullptr);
    EXPECT_TRUE(reporter.storeWasUnavailable());
    ASSERT_EQ(presenter.storeUnavailable.size(), 1);
    EXPECT_TRUE(presenter.storeUnavailable.first().endsWith(QStringLiteral(" @ ") + store));
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: the failed open must neither replace, empty nor repair the file.
    EXPECT_EQ(file.readAll(), garbage);
}

TEST(AppFailureReporter, aFailedSaveIsANotificationOrADialogWhenNoneCanBeShown)
{
    struct Case {
        const char* name;
        bool notifierWorks;
        int notices;
        int dialogs;
    };
    for (const Case& c : {Case{"notification", true, 1, 0}, Case{"no notification service", false, 0, 1}}) {
        SCOPED_TRACE(c.name);
        AnsweringPresenter presenter;
        Platform::FakeNotifier notifier;
        // The failure makes the notifier refuse, so nothing is shown there and the same message
        // must turn up as one dialog.
        if (!c.notifierWorks)
            notifier.setFailure(Platform::Status::failure(QStringLiteral("no session bus")));
        AppFailureReporter reporter(presenter, &notifier, QStringLiteral("/store"));
        reporter.saveFailed(QStringLiteral("disk full"));
        // Lets queued events run before counting, in case the outcome arrives through the event
        // loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(notifier.shown().size(), c.notices);
        if (c.notices) {
            EXPECT_EQ(notifier.shown().first().body, QStringLiteral("disk full"));
        }
        EXPECT_EQ(presenter.saveFailed.size(), c.dialogs);
    }
}

} // namespace
