// What the message document asks of the view that shows it. The view owns what is displayed
// (main picture, outline, profile); the document moves it into and out of its content.
#pragma once

#include <cstdint>
#include <string>

class CAPhotoContent;
class CAnoItem;
class CImageBuffer;

class IAPhotoDocView {
public:
    virtual ~IAPhotoDocView() = default;

    // Loads a picture file as the main picture (through the importer host, with progress).
    virtual bool LoadMainPicture(const std::string& path, int32_t loadMode) = 0;
    // Loads a picture file into `out` (for an image annotation).
    virtual bool LoadPicture(const std::string& path, int32_t loadMode, CImageBuffer& out) = 0;
    // Loads a picture as the parent image of the one shown.
    virtual bool LoadParentImage(const std::string& path) = 0;
    virtual void SetMainPictureName(const std::string& name) = 0;

    // After a document was read: takes main picture, outline and profile from the content.
    virtual void TakeContent(CAPhotoContent& content) = 0;
    // Before a save: fills main picture, picture name, outline and profile into the content.
    virtual void FillContent(CAPhotoContent& content) = 0;
    // Appends an annotation at the top level of the outline.
    virtual void AppendTopLevelItem(const CAnoItem& item) = 0;

    virtual void SetReadOnlyDisplay(int32_t value) = 0;
    virtual void ClearContent() = 0;
    // Ends any editing; false when the view must stay open.
    virtual bool CanCloseView() = 0;
    virtual std::string GetViewTitle() const = 0;
};
