#pragma once

#include "LibraryFixture.h"
#include "Platform/Defaults.h"
#include "Quillet/Library/AppSetup.h"

namespace QuilletTest {

// A library with the launch set-up of the program, on the test's own standard defaults.
class AppSetupFixture : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        defaults = std::make_unique<Platform::Defaults>(Platform::Paths::standardDefaultsFile());
        setup = std::make_unique<Quillet::AppSetup>(*controller, *defaults);
    }
    void TearDown() override
    {
        setup.reset();
        LibraryFixture::TearDown();
    }

    std::unique_ptr<Platform::Defaults> defaults;
    std::unique_ptr<Quillet::AppSetup> setup;
};

} // namespace QuilletTest
