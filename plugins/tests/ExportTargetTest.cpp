// The three exporters and their target file in a folder others can write: a symbolic link
// planted under the target's name in the moment after the exporter removed the old file never
// takes the picture into the file it leads to; the export fails instead.
#include "plugins/tests/PluginTestSupport.h"

#include "platform/system/tests/LinkPlanter.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace plugintest;

TEST(ExportTarget, ALinkPlantedAfterTheOldFileWentIsNeverWrittenThrough)
{
    for (const char* exporter : {"BMP.GEX", "JPEG.GEX", "TIFF.GEX"}) {
        SCOPED_TRACE(exporter);
        ScratchFolder shared, elsewhere;
        const std::string victim = elsewhere / "victim.txt";
        ScratchFolder::WriteFile(victim, "someone else's file");
        const std::string target = shared / "picture.out";
        ScratchFolder::WriteFile(target, "an earlier export");

        DirectPlugin plugin(kBin + "Exporter/" + exporter);
        auto write = plugin.Get<ImageExportMapProcFn>("ImageExportMapProc");
        ASSERT_TRUE(write);
        std::vector<uint8_t> pixels(12 * 4, 90);
        int32_t status = 0;
        {
            ScopedLinkPlanter planter([&](const std::string& unlinked) {
                return unlinked == target && ScopedLinkPlanter::Planted() == 0 ? victim : std::string();
            });
            status = write(target.c_str(), 11, pixels.data(), kPluginNoHandle, kPluginNoHandle, 0, 0, nullptr, 4,
                           4, 96, 96, 12, 3, 8, 80, nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0);
            ASSERT_EQ(ScopedLinkPlanter::Planted(), 1) << "the exporter did not remove the old file";
        }
        EXPECT_EQ(status, kImageErrWrite);
        EXPECT_EQ(ScratchFolder::ReadFile(victim), "someone else's file");
        EXPECT_TRUE(std::filesystem::is_symlink(target)) << "the planted link is left as it was";
    }
}
