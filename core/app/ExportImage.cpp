#include "core/app/ExportImage.h"

#include "core/AppSettings.h"
#include "core/ColorMatching.h"
#include "media/exif/ByteBlob.h"
#include "media/exif/ExifData.h"
#include "media/exif/ProfileChoice.h"
#include "media/image/ImageBuffer.h"
#include "media/plugins/ExportBlocks.h"
#include "media/plugins/ExporterHost.h"
#include "media/plugins/PluginFolder.h"
#include "media/window/ShellHelpers.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WaitCursor.h"
#include "platform/system/AtomicFile.h"
#include "platform/system/TempFile.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr UINT kWriteFailedString = 6131;
constexpr UINT kCannotReplaceString = 6248;

void RemoveQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

// The profile the exporter embeds: the choice's own bytes, the picture's own profile for the
// embedded kinds (taken from the source file), or the library's bytes of a named profile.
CByteBlob ProfileBytes(const ProfileChoice& profile, const std::string& sourcePath)
{
    CByteBlob blob;
    if (profile.HasBytes())
        return profile.GetBytes();
    if (ProfileChoice::IsEmbeddedKind(profile.GetKind())) {
        CExifData exif;
        exif.ReadFile(sourcePath, GetImageFileType(sourcePath));
        blob.SetFromExif(exif);
        return blob;
    }
    // A named profile comes from the program's colour matching; without one none is embedded.
    CColorMatching* matching = GetColorMatching();
    if (profile.GetKind() == ProfileChoice::kKindNone || !matching)
        return blob;
    matching->GetProfileBytes(profile, blob);
    return blob;
}

} // namespace

int ExportImageFile(QWidget* owner, ExportRunner run, CImageBuffer& picture, const ProfileChoice& profile, const std::string& sourcePath,
                    const std::string& targetPath, const ExportImageOptions& options)
{
    const int targetType = GetImageFileType(targetPath);
    ExportBlocks blocks;
    if (!sourcePath.empty())
        MakeExifForFile(blocks.exif, picture, sourcePath, targetType, options.lightSource);
    CopyExifWithBlob(ProfileBytes(profile, sourcePath), targetType, blocks.icc);
    if (!sourcePath.empty())
        CopyBaseTags(sourcePath, blocks.tags);
    return ExportViaTempFile(owner, run, picture, blocks, targetPath, options);
}

int ExportViaTempFile(QWidget* owner, ExportRunner run, CImageBuffer& picture, const ExportBlocks& blocks, const std::string& linkOrPath,
                      const ExportImageOptions& options)
{
    CWaitCursor wait;
    if (WarnIfReadOnly(linkOrPath, owner))
        return 1;
    // A symbolic link stays; the file it leads to is replaced. Only regular files are replaced.
    const std::string targetPath = FollowLinks(linkOrPath);
    std::error_code ec;
    const fs::file_status before = targetPath.empty() ? fs::file_status() : fs::status(targetPath, ec);
    if (targetPath.empty() || (fs::exists(before) && !fs::is_regular_file(before))) {
        AfxMessageBox(kWriteFailedString, MB_OK, {}, owner);
        return 1;
    }
    // The temporary is reserved beside the target with the target's extension, so the exporter
    // of the target's type writes it, and it is the very file the exporter is given: no other
    // name is written that someone could have claimed first.
    const std::string folder = fs::path(targetPath).parent_path().string();
    const std::string extension = PathExtension(targetPath);
    const std::optional<std::string> temporary = CreateTempFileName(
        kTempPrefixExport, folder.empty() ? "." : folder, extension.empty() ? ".tmp" : "." + extension);
    if (!temporary) {
        AfxMessageBox(kWriteFailedString, MB_OK, {}, owner);
        return 1;
    }
    if (ExportImage(owner, run, picture, blocks, *temporary, options) != 0)
        return 1;
    // A replaced file keeps the permissions it had.
    if (fs::exists(before))
        fs::permissions(*temporary, before.permissions(), ec);
    if (std::rename(temporary->c_str(), targetPath.c_str()) != 0) {
        RemoveQuietly(*temporary);
        AfxMessageBox(kCannotReplaceString, MB_OK, {}, owner);
        return 1;
    }
    // The old sidecar shows the old picture: a missing one is better than a wrong one. A
    // thumbnail that cannot be made costs the picture nothing.
    if (CExporterHost::IsTiffFile(targetPath) && !WriteThumbnailSidecarFromImage(picture, targetPath))
        RemoveThumbnailSidecar(targetPath);
    return 0;
}

int ExportImage(QWidget* owner, ExportRunner run, CImageBuffer& picture, const ExportBlocks& blocks, const std::string& path,
                const ExportImageOptions& options)
{
    ExportRequest request;
    request.pattern = GetExporterSearchPath();
    request.target = path;
    request.exif = blocks.exif;
    request.icc = blocks.icc;
    request.tags = blocks.tags;
    request.index = options.index;
    request.count = options.count;
    request.showBar = options.showBar;
    request.messageId = options.messageId;
    const bool failed = run(owner, picture, std::move(request));
    if (failed)
        RemoveQuietly(path);
    return failed ? 1 : 0;
}
