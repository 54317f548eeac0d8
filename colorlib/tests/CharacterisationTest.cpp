// Characterisation text files as an input side: header keywords, rows, and the files
// that end early or describe grids the reader does not take.
#include "colorlib/VCMLDSC2.h"
#include "ColorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Writes a characterisation text whose defaults give three inputs with two grid points each, which
// makes eight rows. xn and zn scale X and Z of both the rows and WHITE_POINT, while whiteY scales
// only WHITE_POINT.
struct Chart {
    std::string preamble = "Anything before the header, even BEGIN_DATA\n";
    std::string cls = "Display";
    int inputs = 3, outputs = 3, dim = 2;
    std::string pcsAxis = "CIE_X";
    bool printerRows = false;
    bool black = true;
    std::string rowPadding;
    double xn = 0.9642, zn = 0.8249; // the white of the rows and of WHITE_POINT
    double whiteY = 1.0;

    std::string Text() const
    {
        std::ostringstream s;
        s << preamble << "BEGIN_DATA_FORMAT\n"
          << "Class\t" << cls << "\nInputChannels," << inputs << "\nOutputChannels," << outputs << "\nAxis";
        for (int i = 0; i < inputs; ++i)
            s << ",D" << i;
        s << "," << pcsAxis << ",Y,Z\nDimData," << dim << "\n";
        s << "WHITE_POINT," << whiteY * xn << "," << whiteY << "," << whiteY * zn << "\n";
        if (black)
            s << "BLACK_POINT,0.01,0.01,0.01\nBEGIN_DATA\n";
        // The node count is dim to the power of inputs, multiplied only until it reaches 100000.
        // With 8 inputs of 200 points it stops at 8,000,000 after three steps, and at most 100000
        // rows are written.
        long nodes = 1;
        for (int i = 0; i < inputs && nodes < 100000; ++i)
            nodes *= dim;
        for (long n = 0; n < std::min(nodes, 100000L); ++n) {
            if (printerRows)
                s << "id" << n << ",";
            for (int i = 0; i < inputs; ++i)
                s << (n >> i & 1) << ",";
            // Y rises evenly from 0.05 on the first row to 0.95 on the last, with X and Z at the
            // white's ratios. Eight rows give 0.05, about 0.179, and so on up to 0.95.
            const double v = 0.05 + 0.9 * double(n) / double(nodes - 1);
            s << rowPadding << v * xn << "," << v << "," << v * zn << "\n";
        }
        return s.str();
    }
};

class CharacterisationFile : public ::testing::Test {
protected:
    // The path is kept in a member so that the pointer handed to VCMInit stays valid after Open
    // returns.
    int Open(const Chart& chart, int output = VCM_KIND_XYZ)
    {
        const std::string path = m_dir.File("chart.txt");
        std::ofstream(path) << chart.Text();
        VCMParams p{};
        p.inputKind = VCM_KIND_CHARACTERISATION;
        p.outputKind = output;
        m_path = path;
        p.inputPath = m_path.c_str();
        p.option = 2;
        p.bitsPerSample = 16;
        p.width = 8;
        return VCMInit(&p);
    }
    // Ends the current unit even when a test left it open.
    void TearDown() override { VCMEnd(); }

    colortest::TempDir m_dir;
    std::string m_path;
};

TEST_F(CharacterisationFile, RowsBecomeTheTableOfTheInputSide)
{
    ASSERT_EQ(Open(Chart{}), 0);
    EXPECT_EQ(VCMInputChannels(), 3);
    EXPECT_EQ(VCMInputPCS(), 0x58595A20u);
    EXPECT_EQ(VCMIsUseLut(0) & 0x81, 1);
    // The last node (all device values at their top) holds the brightest row.
    const uint16_t top[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t xyz[3];
    ASSERT_EQ(VCMExec2(top, xyz, 1), 0);
    // 16-bit XYZ puts 1.0 at 32768, so the brightest row's Y of 0.95 comes back near 31130.
    EXPECT_NEAR(xyz[1] / 32768.0, 0.95, 0.002);
    const uint16_t first[3] = {0, 0, 0};
    ASSERT_EQ(VCMExec2(first, xyz, 1), 0);
    EXPECT_NEAR(xyz[1] / 32768.0, 0.05, 0.002);
}

// Measured data is relative to its own white: a bluish white of 95 % lands on the Lab white.
TEST_F(CharacterisationFile, MeasuredWhiteIsAdaptedToTheConnectionWhite)
{
    Chart d65;
    d65.xn = 0.9505;
    d65.zn = 1.0891;
    d65.whiteY = 0.95;
    ASSERT_EQ(Open(d65, VCM_KIND_LAB), 0);
    const uint16_t top[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t lab[3];
    ASSERT_EQ(VCMExec2(top, lab, 1), 0);
    // The top row equals WHITE_POINT, which is 0.95 times the bluish white, so relative to that
    // white it is the white itself. L* encoded at 652.8 per unit gives 65280, and a* and b* sit at
    // 128 times 256.
    EXPECT_NEAR(lab[0] / 652.8, 100.0, 0.2);
    EXPECT_NEAR(lab[1] / 256.0 - 128.0, 0.0, 0.3);
    EXPECT_NEAR(lab[2] / 256.0 - 128.0, 0.0, 0.3) << "not left blue";
}

TEST_F(CharacterisationFile, ClassAndAxisDecideTheSide)
{
    Chart both;
    both.cls = "Input Display";
    both.pcsAxis = "LAB_L";
    ASSERT_EQ(Open(both), 0);
    EXPECT_EQ(VCMInputPCS(), 0x4C616220u) << "a PCS axis without CIE_X is Lab";
    VCMEnd();
    Chart printer;
    printer.cls = "Press";
    printer.inputs = 4;
    printer.printerRows = true;
    // Four inputs give sixteen rows, each led by an identifier column; the last of them, row 15,
    // holds Y 0.95.
    ASSERT_EQ(Open(printer), 0) << "printer rows start with an identifier";
    EXPECT_EQ(VCMInputChannels(), 4);
    EXPECT_EQ(VCMInputDeviceColorSpace(), 0x434D594Bu);
    const uint16_t top[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t xyz[3];
    ASSERT_EQ(VCMExec2(top, xyz, 1), 0);
    EXPECT_NEAR(xyz[1] / 32768.0, 0.95, 0.002) << "K read from its own column";
}

TEST_F(CharacterisationFile, LongLinesAreReadWhole)
{
    Chart wide;
    wide.rowPadding = std::string(300, ' ');
    wide.preamble = std::string(1000, 'x') + "\n";
    ASSERT_EQ(Open(wide), 0);
}

// Each chart must fail with VCM_ERR_READ. SVCMEnd then returning VCM_ERR_UNIT shows that the
// failure has already closed unit 0. The large grid writes only 100000 of its rows.
TEST_F(CharacterisationFile, FilesThatCannotBeUsed)
{
    struct Case {
        const char* what;
        Chart chart;
    };
    std::vector<Case> cases;
    Chart c;
    c.black = false;
    cases.push_back({"ends before BLACK_POINT", c});
    c = Chart{};
    c.outputs = 2;
    cases.push_back({"two output channels", c});
    c = Chart{};
    c.inputs = 9;
    cases.push_back({"nine inputs", c});
    c = Chart{};
    c.dim = 1;
    cases.push_back({"one grid point", c});
    c = Chart{};
    c.inputs = 8;
    c.dim = 200;
    c.black = false;
    cases.push_back({"a grid too large to hold", c});
    for (const Case& k : cases) {
        EXPECT_EQ(Open(k.chart), 19) << k.what;
        EXPECT_EQ(SVCMEnd(0), 4) << k.what << ": the failure ended the unit";
    }
    // Rows that stop early.
    const std::string path = m_dir.File("short.txt");
    std::string text = Chart{}.Text();
    // Dropping the last 20 characters cuts the final row short.
    std::ofstream(path) << text.substr(0, text.size() - 20);
    VCMParams p{};
    p.inputKind = VCM_KIND_CHARACTERISATION;
    p.outputKind = VCM_KIND_XYZ;
    p.inputPath = path.c_str();
    p.bitsPerSample = 16;
    EXPECT_EQ(VCMInit(&p), 19);
    p.inputPath = "/nonexistent/chart.txt";
    EXPECT_EQ(VCMInit(&p), 18);
}

} // namespace
