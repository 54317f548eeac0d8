// Files of a raw development: whole-file reads and writes, and the fixed 284-byte file
// form of a DSCImage record (a zero 32-bit slot in place of the pixel pointer).
#pragma once

#include "camlib/Develib2.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace develib {

void EncodeImageRecord(const DSCImage& image, uint8_t (&out)[DSCImageFileSize]);
// Reads a record back; false when the bytes are not a record of this library.
bool DecodeImageRecord(std::span<const uint8_t> bytes, DSCImage& image);

// Whole-file read; nullopt when it cannot be opened or read. Files longer than maxSize
// are refused too (nullopt, with tooLarge set when given).
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, uint64_t maxSize,
                                                  bool* tooLarge = nullptr);

// Writes a new file (replacing one of the same name): 0, 6 when it cannot be created,
// 9 on a short write (the file is removed then).
int WriteWholeFile(const std::string& path, std::span<const uint8_t> a,
                   std::span<const uint8_t> b = {});

// Writes everything or reports false (retrying after interrupted or partial writes).
bool WriteAll(int fd, const void* data, size_t size);

// Copies a text into a fixed buffer, always NUL-terminated.
void CopyText(char* out, size_t capacity, const std::string& text);

} // namespace develib
