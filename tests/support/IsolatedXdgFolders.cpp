/*
 * Points the XDG variables at a new temporary directory before each test and deletes that
 * directory afterwards. The variables keep the old paths until the next test start replaces them.
 */
#include "IsolatedXdgFolders.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace QuilletTest {

// GoogleTest calls this before it constructs the fixture, so a fixture's constructor already sees
// the new folders.
void IsolatedXdgFolders::OnTestStart(const testing::TestInfo&)
{
    m_root = std::make_unique<QTemporaryDir>();
    const QDir root(m_root->path());
    // The folders are made before the chmod below, which closes the runtime folder to other users
    // as the XDG specification demands.
    for (const char* name : {"data", "config", "runtime", "state"})
        root.mkpath(QString::fromLatin1(name));
    ::chmod(QFile::encodeName(root.filePath(QStringLiteral("runtime"))).constData(), 0700);
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root.filePath(QStringLiteral("state"))));
}

void IsolatedXdgFolders::OnTestEnd(const testing::TestInfo&)
{
    m_root.reset();
}

} // namespace QuilletTest
