// The colour matching of the program that has it, as the windows and the export ask for it.
// VelostraPI installs its colour layer (ui/color, over the colour and camera libraries) when it
// starts; the reader installs none, so it has no matching, no matching settings and nothing of
// those libraries in its process. Without a layer every switch reads off and nothing is matched.
#pragma once

#include "media/exif/ProfileChoice.h"
#include "media/image/Dib.h"
#include "media/image/ImageBuffer.h"
#include "media/image/ImageType.h"

#include <cstdint>
#include <memory>
#include <string>

class QWidget;

// One picture to match: an image buffer or a bitmap (the buffer when both are given).
struct CMPictureRecord {
    ProfileChoice source;      // its bytes are the picture's own profile
    CImageBuffer* image = nullptr;
    CDib* bitmap = nullptr;
    int fileKind = 0;          // the source file's type, for the camera profile
    std::string cameraModel;
};

// The input matching of one loaded picture file, run on the thread of the job that loads it.
class CInputMatching {
public:
    using Progress = int32_t (*)(int32_t done, int32_t total, intptr_t user);
    virtual ~CInputMatching() = default;
    // Reports the matching's steps, a skipped one as 100 of 100; a non-zero answer cancels.
    virtual void SetProgress(Progress progress, intptr_t user) = 0;
    // 1 on success or when skipped, 0 on failure.
    virtual int Match(ImageType type, uint8_t* pixels, int width, int height, int stride) = 0;
};

class CColorMatching {
public:
    enum class Outcome { Matched, Cancelled, Failed };

    virtual ~CColorMatching() = default;
    // The switches of the settings as they are now: input matching, and display and printer
    // matching (each only with input matching on).
    virtual bool IsInputMatchingOn() const = 0;
    virtual bool IsDisplayMatchingOn() const = 0;
    virtual bool IsPrintMatchingOn() const = 0;
    // Matches up to three pictures (records may be null) under the colour-matching progress
    // dialog; each picture is replaced only when every step succeeded. A failure has been
    // reported when this returns.
    virtual Outcome MatchPictures(QWidget* parent, CMPictureRecord* input, CMPictureRecord* display,
                                  CMPictureRecord* printer) = 0;
    // The input matching of the picture file at `path` (of GetImageFileType's `fileType`), by
    // the camera's profile or the one the file carries.
    virtual std::unique_ptr<CInputMatching> MakeInputMatching(const std::string& path, int fileType) = 0;
    // The bytes of a named profile; false when there are none.
    virtual bool GetProfileBytes(const ProfileChoice& profile, CByteBlob& out) = 0;
    // The colour-matching settings dialog, modal over `parent`.
    virtual void EditSettings(QWidget* parent) = 0;
};

// The installed colour matching; null when the program has none.
CColorMatching* GetColorMatching();
// Installs the program's colour matching (null: none). The caller keeps it alive.
void SetColorMatching(CColorMatching* matching);
