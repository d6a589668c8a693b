// The main of every test binary: a GUI application on the offscreen platform, and for each
// test fresh XDG folders so that no test sees another's preferences, store or log.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

namespace {

class IsolatedXdgFolders : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        m_root = std::make_unique<QTemporaryDir>();
        const QDir root(m_root->path());
        for (const char* name : {"data", "config", "runtime"})
            root.mkpath(QString::fromLatin1(name));
        ::chmod(QFile::encodeName(root.filePath(QStringLiteral("runtime"))).constData(), 0700);
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
    }
    void OnTestEnd(const testing::TestInfo&) override { m_root.reset(); }

    std::unique_ptr<QTemporaryDir> m_root;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new IsolatedXdgFolders);
    return RUN_ALL_TESTS();
}
