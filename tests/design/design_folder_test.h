#pragma once
// A test of whole designs: the program's templates installed from the stage
// tree, a temporary folder of its own for the files it writes (`dir`, named
// after the prefix, the process and the test), and no message boxes left
// from earlier tests.

#include "design_file_fixture.h"
#include "platform/ui_services.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

class DesignFolderTest : public ::testing::Test {
protected:
    explicit DesignFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        ASSERT_TRUE(designfile::InstallTemplates(qwtest::StageDir()));
        dir = std::filesystem::temp_directory_path() /
              (prefix_ + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        qw::GetHeadlessPresenter().messages.clear();
    }
    void TearDown() override {
        SetTemplateManager(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;

private:
    std::string prefix_;
};
