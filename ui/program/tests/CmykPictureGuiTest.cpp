// A CMYK TIFF opened in the program shows the colour its inks make, black included, as Pillow
// shows it. The program opens pictures through the importer's raw rows, and those carried the
// colour inks without the black, so that every such file showed far too light.

#include "ui/program/tests/ProgramSession.h"

#include "media/image/DibConvert.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/view/APhotoView.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

TEST(CmykPicture, ACmykTiffOpensWithItsBlack)
{
    ScratchFolder scratch;
    const std::string photo = scratch / "photo.jpg";
    const std::string inks = scratch / "inks.tif";
    ASSERT_EQ(RunCommand({"convert", "-size", "96x64", "-seed", "7", "plasma:fractal", photo}).status, 0);
    ASSERT_EQ(RunCommand({"convert", photo, "-colorspace", "CMYK", "-depth", "8", inks}).status, 0);
    // Pillow's colour of the inks, as B, G, R rows top-down.
    const CommandResult pillow = RunPythonOracle("import sys; from PIL import Image; "
                                                 "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB')"
                                                 ".tobytes('raw', 'BGR'))",
                                                 {inks});
    ASSERT_EQ(pillow.status, 0);
    const std::string& want = pillow.output;
    ASSERT_EQ(want.size(), 96u * 64 * 3);

    ProgramSession session(scratch / "session");
    ASSERT_TRUE(session.Start({inks}));
    CDib shown;
    ASSERT_TRUE(CreateDibFromImage(session.View().GetMainImage(), shown));
    ASSERT_EQ(shown.GetSize().cx, 96);
    ASSERT_EQ(std::abs(shown.GetSize().cy), 64);
    int worst = 0;
    for (int y = 0; y < 64; ++y) {
        // A DIB of positive height lies bottom-up.
        const int row = shown.GetSize().cy > 0 ? 63 - y : y;
        const uint8_t* got = shown.GetBits() + size_t(row) * size_t(shown.GetStride());
        for (int i = 0; i < 96 * 3; ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(uint8_t(want[size_t(y) * 96 * 3 + i]))));
    }
    EXPECT_LE(worst, 1);
    session.Quit();
}
