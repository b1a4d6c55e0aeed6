// One QApplication for all dialog tests, made only when tests run (not when CTest lists
// them), on the offscreen platform unless the environment names another.

#include "setup/SetupApplication.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        FApplication = std::make_unique<QApplication>(FArgc, FArgv);
        SetSetupApplicationTitle();
    }
    void TearDown() override { FApplication.reset(); }

private:
    int FArgc = 1;
    char FName[12] = "setup_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApplication;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);
    return RUN_ALL_TESTS();
}
