#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace QuilletTest {

// Gives each test fresh XDG data, config and runtime folders, so that no test sees another's
// preferences, store or log.
class IsolatedXdgFolders : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override;
    void OnTestEnd(const testing::TestInfo&) override;

    std::unique_ptr<QTemporaryDir> m_root;
};

} // namespace QuilletTest
