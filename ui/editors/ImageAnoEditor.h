// The image editor: picks a picture file for an image annotation from a file list, with a
// preview of the selected file.
#pragma once

#include "media/image/Dib.h"
#include "ui/editors/FileAnoEditor.h"

class CImageBuffer;

constexpr UINT IDD_IMAGE_ANO_EDITOR = 906;
constexpr UINT IDC_ANO_PREVIEW = 2218;

class CImageAnoEditor : public CFileAnoEditor {
public:
    // Shown when a picture cannot be added (unreadable, or a size outside 8 to 3840 pixels).
    static constexpr UINT kUnsupportedImageMessage = 6260;

    explicit CImageAnoEditor(QWidget* parent = nullptr);

    int GetAnoKind() const override;
    void LayoutControls() override;
    int GetMinHeight() const override;
    void GetFileExtensions(std::vector<std::string>& out) const override;
    void ActivateFile(const std::string&) override {}
    void ResetPreview() override;
    // Loads the selected picture under the import progress dialog and makes the item an image
    // annotation. A picture that is not importable or does not load gives message 6260; a
    // cancelled load gives none.
    bool FillAnnotation(CAnoItem& item) override;

    const CDib& GetPreview() const { return m_preview; }
    // The preview's place in the editor.
    QRect GetPreviewRect() const;

protected:
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void OnSelectionChanged() override;

private:
    enum class PictureLoad { Loaded, Failed, Cancelled };
    // Loads the picture for a new annotation under the import progress dialog.
    PictureLoad LoadPicture(const std::string& path, CImageBuffer& picture);

    void OnAdd();
    void OnClear();

    QWidget* m_frame = nullptr;
    CDib m_preview;
};
