// Both programs started for real from the build's bin/ folder, as a user starts them, with a
// settings file whose stored main-window rectangle no screen could have shown (written by hand,
// damaged, or kept from a far larger desktop): each comes up with its window inside the X
// server's screen, as the window system reports it. A window of the stored size would cost its
// size in memory (the X connection's shared memory for its picture).
// Screenshots: test-output/screenshots/start_placement_*.png.
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/program/tests/ProgramSession.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Program {
    const char* name;
    const char* path;      // below the build folder
    QStringList arguments;
    const char* settingsKey;
};

// The rectangle as the settings file keeps it: left, top, right, bottom as little-endian int32.
std::string HexRect(const int64_t (&edges)[4])
{
    std::string out;
    for (const int64_t edge : edges) {
        const auto u = static_cast<uint32_t>(edge);
        for (int i = 0; i < 4; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x", (u >> (8 * i)) & 0xff);
            out += (out.empty() ? "" : ",") + std::string(byte);
        }
    }
    return out;
}

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

TEST(StartPlacementOnX, AStoredWindowRectangleIsFittedIntoTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen.topLeft(), QPoint(0, 0));
    const int w = screen.width(), h = screen.height();
    const Program programs[] = {
        {"authoring", "bin/VelostraPI", {}, "SOFTWARE\\Pelora\\PVPI\\Preference"},
        {"reader", "bin/Reader/VelostraReader", {"--no-splash"}, "SOFTWARE\\Pelora\\PVReader\\Preference"},
    };
    struct Case {
        const char* name;
        int64_t stored[4];
        QRect expected;
    };
    const Case cases[] = {
        {"huge", {0, 0, 0x7fffffff, 0x7fffffff}, screen},
        {"20000", {100, 100, 20100, 20100}, screen},
        {"beyond_the_corner", {w - 300, h - 200, w + 500, h + 400}, QRect(w - 800, h - 600, 800, 600)},
        // Smaller than the window with its bars and panes can be: grown, it stays on the screen.
        {"smaller_than_the_window", {100, h - 40, 300, h}, QRect()},
    };
    for (const Program& program : programs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program.name) + " " + c.name);
            ScratchFolder scratch;
            std::ofstream(scratch / "HKEY_CURRENT_USER.reg")
                << "[" << program.settingsKey << "]\n\"AnoFrame\"=hex:" << HexRect(c.stored) << "\n";
            QProcess run;
            ASSERT_TRUE(StartProgramAfresh(run, scratch.Path(), program.path, program.arguments));

            const QStringList windows = VisibleWindowsOfProcess(run.processId(), 60000);
            EXPECT_FALSE(windows.isEmpty()) << "no window came up";
            QRect largest;
            for (const QString& window : windows) {
                const QRect shown = XWindowGeometry(window);
                EXPECT_TRUE(screen.contains(shown)) << "window " << window.toStdString() << " at " << Text(shown);
                if (shown.width() * int64_t(shown.height()) > largest.width() * int64_t(largest.height()))
                    largest = shown;
            }
            if (!c.expected.isNull()) {
                EXPECT_EQ(Text(largest), Text(c.expected));
            }
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(
                TestScreenshotFolder() + "/start_placement_" + program.name + "_" + c.name + ".png"));
            run.terminate();
            if (!run.waitForFinished(10000)) {
                run.kill();
                run.waitForFinished();
            }
        }
    }
}

} // namespace
