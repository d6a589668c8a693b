/*
 * Extends the library fixture with a settings controller over its own pair of files and a sound
 * manager that plays into a fake service. SetUp builds the base first, then the controller, then
 * the sounds; TearDown goes the opposite way.
 */
#pragma once

#include "Platform/Sound/FakeSoundService.h"
#include "Quillet/Expansion/SoundManager.h"
#include "Quillet/Library/JtApp.h"
#include "tests/Library/LibraryFixture.h"
#include "tests/Preferences/SettingsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace QuilletTest {

// A library and preferences of their own, a sound manager over a fake sound service.
class SettingsFixture : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        settings = files.makeController();
        sounds = std::make_unique<Quillet::SoundManager>(soundService, *settings);
    }
    void TearDown() override
    {
        // The sound manager was built from *settings, so it goes before the controller.
        sounds.reset();
        settings.reset();
        LibraryFixture::TearDown();
    }
    // An installed application's desktop entry in the test's data folder.
    static void installApplication(const QString& id, const QString& name)
    {
        const QString folder =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("applications"));
        QDir().mkpath(folder);
        // The file's base name is the application's id; the name shown to users is written inside.
        QFile file(QDir(folder).filePath(id + QStringLiteral(".desktop")));
        // A failed ASSERT leaves only this function; the calling test runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\n").arg(name).toUtf8());
    }

    SettingsFiles files;
    std::unique_ptr<Quillet::SettingsController> settings;
    Platform::FakeSoundService soundService;
    std::unique_ptr<Quillet::SoundManager> sounds;
};

} // namespace QuilletTest
