// A CMYK TIFF opened in the program shows the colour its inks make, black included, as Pillow
// shows it. The program opens pictures through the importer's raw rows, and those carried the
// colour inks without the black, so that every such file showed far too light.

#include "ui/program/tests/ProgramSession.h"

#include "media/image/DibConvert.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/view/APhotoView.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

} // namespace

TEST(CmykPicture, ACmykTiffOpensWithItsBlack)
{
    ScratchFolder scratch;
    const std::string photo = scratch / "photo.jpg";
    const std::string inks = scratch / "inks.tif";
    ASSERT_EQ(std::system(("convert -size 96x64 -seed 7 plasma:fractal '" + photo + "'").c_str()), 0);
    ASSERT_EQ(std::system(("convert '" + photo + "' -colorspace CMYK -depth 8 '" + inks + "'").c_str()), 0);
    // Pillow's colour of the inks, as B, G, R rows top-down.
    const std::string want = Output("/usr/bin/python3 -c 'import sys; from PIL import Image; "
                                    "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGB\")"
                                    ".tobytes(\"raw\", \"BGR\"))' '" + inks + "'");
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
