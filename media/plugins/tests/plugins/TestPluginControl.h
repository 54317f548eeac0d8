// The control block the test importers and exporters export as "TestControl": tests set what
// the plug-in reports and returns, and read back what it was given.
#pragma once

#include "plugins/ImagePlugin.h"

#include <atomic>
#include <cstdint>

struct TestImporterControl {
    // What the plug-in reports and returns.
    int32_t infoStatus = 0;
    int32_t dataStatus = 0;
    ImageRawInfo info{11, 1, 4, 3, 72.0f, 72.0f, 3, 8, 0};
    BITMAPINFOHEADER dib{40, 4, 3, 1, 24, 0, 0, 2835, 2835, 0, 0};
    int32_t extCount = -1; // ImportExtProc's result; -1: the number of extensions it wrote
    int32_t unterminatedExt = 0; // slot 0 gets 8 letters and no NUL
    int32_t writeAllSlots = 0;   // fill every slot the host offers
    int32_t cancelOnProgress = 1;
    int32_t sleepMs = 0;
    int32_t caps = 0;
    int32_t writeRows = 1; // 0: return the status without writing pixels
    // What it was given.
    std::atomic<int32_t> dataCalls{0};
    std::atomic<int32_t> concurrent{0};
    std::atomic<int32_t> maxConcurrent{0};
    int32_t infoFlags = -1;
    int32_t dataFlags = -1;
    int32_t hostValue = 0;
    intptr_t user = 0;
    bool hadCrop = false;
    bool hadSecond = false;
    RECT crop{};
    SIZE size{};
    SIZE second{};
    bool hadPalette = false;
    int32_t progressCalls = 0;
};

struct TestExporterControl {
    int32_t status = 0;
    int32_t cancelOnProgress = 1;
    // What it was given.
    int32_t calls = 0;
    int32_t entry = 0; // 4 map, 3 with data, 2 ex, 1 plain
    ImageExportArgs args;
    uint8_t firstPixel = 0;
    char path[512] = {};
};

#define TEST_CONTROL_EXPORT __attribute__((visibility("default")))
