// Telling a machine with a GPU from one without by its device files: a made-up /dev.

#include "x11/GpuDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TDevicesCase {
    const char* Name;
    std::vector<std::string> Files; // relative to the made-up /dev
    bool Gpu;
};

class GpuDevice : public testing::TestWithParam<TDevicesCase> {
protected:
    void SetUp() override {
        Devices =
            fs::temp_directory_path() /
            ("ostrelle-dev-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + GetParam().Name);
        fs::remove_all(Devices);
        fs::create_directories(Devices);
        for (const std::string& file : GetParam().Files) {
            fs::create_directories((Devices / file).parent_path());
            std::ofstream{Devices / file};
        }
    }
    void TearDown() override { fs::remove_all(Devices); }

    fs::path Devices;
};

TEST_P(GpuDevice, IsToldFromTheDeviceFiles) { EXPECT_EQ(HasGpuDevice(Devices), GetParam().Gpu); }

INSTANTIATE_TEST_SUITE_P(
    Machines, GpuDevice,
    testing::Values(
        // A virtual X server in a container: no dri folder at all.
        TDevicesCase{"NoDriFolder", {"null", "tty0"}, false},
        // Display-only (KMS) drivers have a card node but nothing renders through them.
        TDevicesCase{"CardNodeOnly", {"dri/card0", "dri/by-path/platform-card"}, false},
        TDevicesCase{"RenderNode", {"dri/card0", "dri/renderD128"}, true},
        TDevicesCase{"SecondRenderNodeOnly", {"dri/renderD129"}, true},
        // The proprietary driver may run without its DRM module, then only its own nodes.
        TDevicesCase{"NvidiaNode", {"nvidiactl", "nvidia0"}, true},
        // Control and helper nodes of that driver are not a GPU.
        TDevicesCase{"NvidiaControlOnly", {"nvidiactl", "nvidia-modeset", "nvidia-uvm"}, false},
        TDevicesCase{"RenderLikeNames", {"dri/renderD", "dri/renderDx", "renderD128"}, false}),
    [](const testing::TestParamInfo<TDevicesCase>& machine) {
        return std::string(machine.param.Name);
    });

TEST(GpuDeviceFolder, MissingFolderIsNoGpu) {
    EXPECT_FALSE(HasGpuDevice(fs::temp_directory_path() / "ostrelle-no-such-dev-folder"));
}

} // namespace
