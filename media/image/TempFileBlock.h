// A block of pixel storage in a temporary file ("Raw" prefix) of which only one window of
// 4096-byte units is held in memory at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/File.h"

class CTempFileBlock {
public:
    CTempFileBlock() = default;
    virtual ~CTempFileBlock();
    CTempFileBlock(const CTempFileBlock&) = delete;
    CTempFileBlock& operator=(const CTempFileBlock&) = delete;

    // A new zeroed temporary file of n bytes; true when the file is open.
    bool Create(uint64_t n);
    // The bytes [offset, offset + length) through the cached window; null when the file is not
    // open, the range passes its end or a file error occurs. Valid until the next call.
    virtual uint8_t* GetPointer(uint64_t offset, uint64_t length);
    virtual uint64_t GetSize() const { return m_size; }
    // Writes the cached window back and gives the file's descriptor (-1 when not open).
    int FlushAndGetHandle();
    // Closes the file, deleting it when asked.
    void Close(bool deleteFile);
    // Closes this block (its file deleted) and takes over the other's file, which it reopens.
    bool TakeOver(CTempFileBlock& other);
    bool IsOpen() const { return m_file.IsOpen(); }
    const std::string& GetPath() const { return m_path; }

    static constexpr uint64_t kWindowUnit = 4096;

private:
    bool WriteBack();

    CFile m_file;
    std::vector<uint8_t> m_cache;
    std::string m_path;
    uint64_t m_size = 0;
    uint64_t m_unit = kWindowUnit;
    uint64_t m_windowLength = 0;
    int64_t m_windowStart = -1;
};
