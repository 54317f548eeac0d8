// Helpers shared by the core tests: a private temporary folder, whole-file access and a
// photo-like test picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/image/ImageBuffer.h"

class TestDir {
public:
    TestDir();
    ~TestDir();
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::vector<uint8_t> ReadWhole(const std::filesystem::path& path);
void WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A smooth colour gradient with some structure, B, G, R, bottom-up, 96 dpi.
void MakeTestPicture(CImageBuffer& out, int width, int height, int storageMode = kStorageHeap);

// A short mono 8-bit PCM RIFF WAVE file.
std::vector<uint8_t> MakeTestWave();
