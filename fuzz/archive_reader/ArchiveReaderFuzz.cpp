// Reads strings, counts, integers and byte blocks from arbitrary bytes through a loading
// archive over a memory file. The first byte picks the archive's buffer size; each following
// operation byte picks what to read next. Every string read must store and read back
// unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"

namespace {

void CheckRoundTrip(const std::string& text)
{
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store, 64);
        ar << text;
        ar.Close();
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load, 64);
    if (ar.ReadString() != text || ar.GetRemaining() != 0)
        std::abort();
}

void ReadOne(CArchive& ar, uint8_t op)
{
    switch (op % 10) {
    case 0:
    case 1: CheckRoundTrip(ar.ReadString()); break;
    case 2: ar.ReadCount(op >> 4); break;
    case 3: { BYTE v; ar >> v; break; }
    case 4: { WORD v; ar >> v; break; }
    case 5: { int32_t v; ar >> v; break; }
    case 6: { double v; ar >> v; float f; ar >> f; break; }
    case 7: {
        int32_t n = 0;
        ar >> n;
        ar.ReadBytes(static_cast<ULONGLONG>(static_cast<uint32_t>(n)));
        break;
    }
    case 8: { BYTE buffer[300]; ar.Read(buffer, op); break; }
    default: ar.Flush(); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int bufferSize = 16 << (data[0] % 9); // 16 .. 4096
    const uint8_t op = data[1];
    CMemFile mem(std::span<const BYTE>(data + 2, size - 2));
    try {
        CArchive ar(&mem, CArchive::load, bufferSize);
        // Operations come from the data itself: one operation byte, then what it reads.
        uint8_t next = op;
        for (int i = 0; i < 64; ++i) {
            ReadOne(ar, next);
            if (ar.GetRemaining() == 0)
                break;
            ar >> next;
        }
    } catch (const CException&) {
    }
    return 0;
}
