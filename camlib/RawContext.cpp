/*
 * Keeps the process's single raw context and the calls that open, query, save and close a ZRW raw
 * file. DSCZRWInit reads the whole raw file, parses its header and applies any RIF values. It then
 * writes the unpacked Bayer plane at full and at quarter size, each with a fixed-size record, into
 * a per-user temporary folder, and the development calls read those planes back. DSCZRWEnd deletes
 * those files and resets the context, and DSCZRWInit always calls it first. DSCZRWSaveFile reads
 * the raw file again, checks that it is the file that was opened, patches its RIF bytes and
 * replaces the target through a temporary file in the target's folder.
 */
#include "camlib/RawContext.h"

#include "camlib/PlaneFile.h"
#include "platform/system/CheckedRead.h"
#include "platform/system/XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace develib {
namespace {

// Raw files beyond this are not camera files; refuse before allocating.
constexpr uint64_t kMaxRawFileSize = uint64_t(1) << 30;

bool MakeFolders(const std::string& path)
{
    // Creates every prefix that ends just before a '/', then the whole path, so parents are made
    // first. pos starts at 1 so a leading '/' never gives an empty prefix. An existing level
    // (EEXIST) is accepted, and the final stat rejects a path that exists but is not a folder.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RemoveTempFiles(const std::string& folder)
{
    // The folder ends with '/' as DevelopTempFolder returns it, so the names are appended
    // directly. An empty folder would turn them into paths relative to the working directory.
    if (folder.empty())
        return;
    for (const char* name : {kFullPlaneFile, kFullPlaneRecord, kReducedPlaneFile,
                             kReducedPlaneRecord, kDummyRecord})
        ::unlink((folder + name).c_str());
}

// Writes a Bayer plane (always 16-bit samples) and its companion record.
int WritePlane(const std::string& folder, const char* planeName, const char* recordName,
               const std::vector<uint16_t>& samples, int width, int height, uint32_t depth)
{
    // Samples are stored little-endian, two bytes each, whatever the depth, so OpenBayerPlane can
    // check the file size as width * height * 2.
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        checked::PutU16LE(bytes.data() + 2 * i, samples[i]);
    const std::string planePath = folder + planeName;
    int rc = WriteWholeFile(planePath, bytes);
    if (rc != DSC_OK)
        return rc;
    // The record is written only after the plane and names the plane's full path. The stride is
    // the 16-bit row length, capped at 0xFFFF because the field is 16 bits wide.
    DSCImage image{};
    image.depth = depth;
    image.byteOrder = 0x4949;
    image.height = uint16_t(height);
    image.width = uint16_t(width);
    image.stride = uint16_t(std::min(width * 2, 0xFFFF));
    CopyText(image.tempPath, sizeof(image.tempPath), planePath);
    uint8_t record[DSCImageFileSize];
    EncodeImageRecord(image, record);
    return WriteWholeFile(folder + recordName, record);
}

// The top-left 2 x 2 cell of every 8 x 8 block, so the Bayer pattern is kept.
std::vector<uint16_t> ReducePlane(const std::vector<uint16_t>& full, int width, int height)
{
    // Each reduced row or column y maps to source (y / 2) * 8 + (y & 1), keeping 0, 1, 8, 9, 16,
    // 17 and so on; for example y = 3 reads source row 9. Parity is kept, so the Bayer pattern is
    // unchanged, and since the source index never exceeds 4 * y it stays inside the plane.
    const int rw = width / 4, rh = height / 4;
    std::vector<uint16_t> reduced(size_t(rw) * rh);
    for (int y = 0; y < rh; ++y) {
        const int sy = (y / 2) * 8 + (y & 1);
        for (int x = 0; x < rw; ++x)
            reduced[size_t(y) * rw + x] = full[size_t(sy) * width + (x / 2) * 8 + (x & 1)];
    }
    return reduced;
}

int ReadRawFile(const char* path, std::vector<uint8_t>& bytes, struct stat& st)
{
    // The stat comes first so the caller gets the device and inode of the path. A file over
    // kMaxRawFileSize reports DSC_ERR_NOT_RAW rather than an open error.
    if (!path || !path[0] || ::stat(path, &st) != 0)
        return DSC_ERR_OPEN;
    bool tooLarge = false;
    auto data = ReadWholeFile(path, kMaxRawFileSize, &tooLarge);
    if (tooLarge)
        return DSC_ERR_NOT_RAW;
    if (!data)
        return DSC_ERR_OPEN;
    bytes = std::move(*data);
    return DSC_OK;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The trailing '/' is kept so a name can be appended directly; a bare name gives "./".
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}

} // namespace

RawContext& Context()
{
    // There is one context for the whole process, built on first use.
    static RawContext context;
    return context;
}

std::string DevelopTempFolder()
{
    // Returns empty when there is no data home or the folder cannot be made, and callers treat
    // that as a failure to open.
    const std::string base = XdgDataHome();
    if (base.empty())
        return {};
    const std::string folder = base + "/Pelora/Develib2/Temp";
    if (!MakeFolders(folder))
        return {};
    return folder + "/";
}

uint32_t NextDevelopCounter()
{
    // Starts at 1 on the first call; as a uint32_t it wraps only after 2^32 calls.
    static uint32_t counter = 0;
    return ++counter;
}

} // namespace develib

using namespace develib;

DEVELIB2_API int DSCGetZRWInfo(const char* path, DSCDevelopSettings* settings, DSCImageSize* size)
{
    if (!path || !settings || !size)
        return DSC_ERR_OPEN;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return DSC_ERR_OPEN;
    uint8_t head[8];
    std::vector<uint8_t> header;
    // Anything that is not such a header reports DSC_ERR_NOT_RAW. A header that fits but cannot be
    // read in full reports DSC_ERR_OPEN.
    int rc = DSC_ERR_NOT_RAW;
    struct stat st {};
    // The first 8 bytes must be a zero byte, 'Z', 'R', 'M' and a big-endian 32-bit header length,
    // and the header plus those 8 bytes must fit in the file. For example, bytes 00 00 01 00 give
    // length 256, so 264 bytes from offset 0 are read and parsed.
    if (::pread(fd, head, 8, 0) == 8 && ::fstat(fd, &st) == 0) {
        // head[4] is widened before its shift so that a top byte of 0x80 or more cannot overflow
        // int.
        const uint64_t length = uint64_t(head[4]) << 24 | head[5] << 16 | head[6] << 8 | head[7];
        if (head[0] == 0 && head[1] == 'Z' && head[2] == 'R' && head[3] == 'M' &&
            length + 8 <= uint64_t(st.st_size)) {
            header.resize(size_t(length + 8));
            rc = ::pread(fd, header.data(), header.size(), 0) == ssize_t(header.size())
                     ? DSC_OK : DSC_ERR_OPEN;
        }
    }
    ::close(fd);
    if (rc != DSC_OK)
        return rc;
    ZrwHeader h;
    rc = ParseZrwHeader(header, h, false);
    if (rc != DSC_OK)
        return rc;
    // Only modelNumber is written into settings; the rest of the caller's settings are left as
    // they were.
    settings->modelNumber = h.modelNumber;
    *size = DevelopedSize(h);
    return DSC_OK;
}

DEVELIB2_API void DSCZRWEnd()
{
    RawContext& ctx = Context();
    // With no open context the default temporary folder is still cleaned, so plane files already
    // in it are removed.
    RemoveTempFiles(ctx.tempFolder.empty() ? DevelopTempFolder() : ctx.tempFolder);
    // Resetting also drops the kept preview and the matching copies, so DSCZRWGetPixelFromPreview
    // reports DSC_ERR_OUTSIDE afterwards.
    ctx = RawContext{};
}

DEVELIB2_API int DSCZRWInit(const char* path, DSCDevelopSettings* settings, DSCImageSize* size,
                            DSCProfilePair pair, int matching)
{
    RawContext& current = Context();
    // Whatever happens, the previous context and its planes are gone.
    DSCZRWEnd();
    if (!settings || !size)
        return DSC_ERR_STATE;

    // The new context is built in a local and moved into the process context only on success, so a
    // failed call leaves the reset, closed context behind.
    RawContext ctx;
    ctx.tempFolder = DevelopTempFolder();
    if (ctx.tempFolder.empty())
        return DSC_ERR_OPEN;
    struct statvfs vfs {};
    // A failing statvfs skips the space check. Otherwise, fewer than kMinFreeBytes available to
    // the user gives DSC_ERR_NO_SPACE before anything is read.
    if (::statvfs(ctx.tempFolder.c_str(), &vfs) == 0 &&
        !HasRoomForDevelopment(uint64_t(vfs.f_bavail) * vfs.f_frsize))
        return DSC_ERR_NO_SPACE;

    std::vector<uint8_t> file;
    struct stat st {};
    int rc = ReadRawFile(path, file, st);
    if (rc != DSC_OK)
        return rc;
    rc = ParseZrwHeader(file, ctx.header, true);
    if (rc != DSC_OK)
        return rc;
    // Device, inode and size identify the raw file for DSCZRWSaveFile, which refuses to save if
    // the path now names a different or resized file.
    ctx.rawPath = path;
    ctx.device = st.st_dev;
    ctx.inode = st.st_ino;
    ctx.rawSize = file.size();

    // Matching is kept only for matching == 1 and a destination other than 27 or 28. Paths and
    // source bytes are copied into the context because the pair's pointers belong to the caller. A
    // source path takes precedence over source bytes, and bytes with a zero count are ignored.
    if (matching == 1 && pair.destinationId != 27 && pair.destinationId != 28) {
        ctx.matching = true;
        ctx.pair = pair;
        if (pair.destinationPath)
            ctx.destinationPath = pair.destinationPath;
        if (pair.sourcePath)
            ctx.sourcePath = pair.sourcePath;
        else if (pair.sourceBytes && pair.sourceByteCount)
            ctx.sourceBytes.assign(static_cast<const uint8_t*>(pair.sourceBytes),
                                   static_cast<const uint8_t*>(pair.sourceBytes) + pair.sourceByteCount);
    }

    // Works on a copy so the caller's settings change only on success. The program index is read
    // from the copy after ApplyRif has been given it.
    DSCDevelopSettings s = *settings;
    const ZrwHeader& h = ctx.header;
    s.modelNumber = h.modelNumber;
    if (h.haveRif) {
        const RifValues rif = ApplyRif(std::span(file).subspan(h.rifDataOffset), h, s);
        ctx.iso = rif.iso;
        ctx.mode2 = rif.mode2;
    }
    ctx.program = s.programIndex;
    // White balance in the returned settings is reset: choice 0 (as shot), temperature 5500,
    // option 4, tint 0.
    s.whiteBalanceChoice = 0;
    s.colorTemperature = 5500;
    s.whiteBalanceOption = 4;
    s.tint = 0;
    ctx.tables = &TablesForModel(h.modelNumber);

    const int w = h.sensorWidth, hh = h.sensorHeight;
    std::vector<uint16_t> plane = UnpackRawSamples(file, h);
    // The raw bytes, and later the full plane, are released as soon as they are no longer needed,
    // which lowers peak memory while the planes are written.
    file = {};
    rc = WritePlane(ctx.tempFolder, kFullPlaneFile, kFullPlaneRecord, plane, w, hh, h.depth);
    if (rc == DSC_OK) {
        const std::vector<uint16_t> reduced = ReducePlane(plane, w, hh);
        plane = {};
        rc = WritePlane(ctx.tempFolder, kReducedPlaneFile, kReducedPlaneRecord, reduced, w / 4,
                        hh / 4, h.depth);
    }
    // A failure after the full plane was written removes whichever planes and records exist.
    if (rc != DSC_OK) {
        RemoveTempFiles(ctx.tempFolder);
        return rc;
    }

    ctx.open = true;
    current = std::move(ctx);
    // The pair is repointed only after the move, because moving a std::string can relocate the
    // characters of a short string and leave earlier pointers dangling. An empty string or vector
    // gives a null pointer.
    if (current.matching) {
        current.pair.destinationPath = current.destinationPath.empty() ? nullptr : current.destinationPath.c_str();
        current.pair.sourcePath = current.sourcePath.empty() ? nullptr : current.sourcePath.c_str();
        current.pair.sourceBytes = current.sourceBytes.empty() ? nullptr : current.sourceBytes.data();
        current.pair.sourceByteCount = uint32_t(current.sourceBytes.size());
    }
    *settings = s;
    *size = DevelopedSize(h);
    return DSC_OK;
}

DEVELIB2_API int DSCZRWSaveFile(const char* newPath, const DSCDevelopSettings* settings)
{
    const RawContext& ctx = Context();
    if (!ctx.open || !settings)
        return DSC_ERR_STATE;
    if (!newPath || !newPath[0])
        return DSC_ERR_OPEN;
    // An existing target must be a regular file the real user can write, and it must not be the
    // raw file itself. Comparing device and inode also catches hard links and other spellings of
    // the path.
    struct stat target {};
    if (::stat(newPath, &target) == 0) {
        // Never over the raw file itself; never over a file the user cannot write.
        if ((target.st_dev == ctx.device && target.st_ino == ctx.inode) ||
            !S_ISREG(target.st_mode) || ::access(newPath, W_OK) != 0)
            return DSC_ERR_OPEN;
    }

    std::vector<uint8_t> file;
    struct stat st {};
    // The raw file is read again rather than kept in memory. A file that is now over the size
    // limit also reports DSC_ERR_OPEN.
    int rc = ReadRawFile(ctx.rawPath.c_str(), file, st);
    if (rc != DSC_OK)
        return rc == DSC_ERR_MEMORY ? rc : DSC_ERR_OPEN;
    ZrwHeader h;
    if (st.st_dev != ctx.device || st.st_ino != ctx.inode || file.size() != ctx.rawSize ||
        ParseZrwHeader(file, h, true) != DSC_OK)
        return DSC_ERR_OPEN;
    // Only the four bytes after rifDataOffset change: settings 1 to 3 truncated to their low 8
    // bits, and setting4. The byte at rifDataOffset itself is kept.
    if (h.haveRif) {
        file[h.rifDataOffset + 1] = uint8_t(settings->setting1);
        file[h.rifDataOffset + 2] = uint8_t(settings->setting2);
        file[h.rifDataOffset + 3] = uint8_t(settings->setting3);
        file[h.rifDataOffset + 4] = settings->setting4;
    }

    const std::string target_path = newPath;
    const size_t slash = target_path.rfind('/');
    const std::string name = slash == std::string::npos ? target_path : target_path.substr(slash + 1);
    // The temporary file gets a hidden name in the target's folder; for example /a/b/photo.zrw
    // gives /a/b/.photo.zrw.XXXXXX. This keeps rename on one file system, so the target is
    // replaced in one step.
    std::string temp = FolderOf(target_path) + "." + name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return DSC_ERR_OPEN;
    // fsync runs before close and rename so the data is on disk before the name points at it. A
    // failed write, sync or close removes the temporary file and reports DSC_ERR_SHORT_WRITE.
    const bool written = WriteAll(fd, file.data(), file.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return DSC_ERR_SHORT_WRITE;
    }
    ::chmod(temp.c_str(), 0644);
    // mkstemp creates the file with mode 0600, and it is widened to 0644 before it takes the
    // target's name, whatever mode an existing target had.
    if (::rename(temp.c_str(), newPath) != 0) {
        ::unlink(temp.c_str());
        return DSC_ERR_OPEN;
    }
    return DSC_OK;
}
