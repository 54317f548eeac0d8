// CAPhotoView: the one view of a message document. It splits its area into the image pane
// (left) and the comment pane (right) and routes the window's commands: edit commands go to
// the comment pane first, then to the image pane, and the view handles the rest. It owns the
// picture as shown (after colour matching) and printed, loads new main pictures (open, paste,
// drop, a second picture beside the first), copies the picture to the clipboard, keeps the
// undo of the picture steps, and prints the annotation pages. It is the view the document
// talks to (IAPhotoDocView).
#pragma once

#include "controls/splitter/Splitter.h"
#include "core/ProgramProfile.h"
#include "core/app/APhotoDocView.h"
#include "core/format/AnoArea.h"
#include "media/image/Dib.h"
#include "media/image/ImageBuffer.h"
#include "platform/gui/View.h"
#include "ui/print/AnoPrintPages.h"
#include "ui/style/AnoTextStyle.h"

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class APhotoCommentPane;
class APhotoImgPane;
class CAnoSearchDlog;
class CAPhotoContent;
class CAPhotoDoc;
class CAnoItem;
class CStatusBarHelp;
class QMimeData;
struct DroppedFiles;
struct NMIMAGECTRL;

class CAPhotoView : public CView, public IAPhotoDocView, public CSplitterOwner {
public:
    static constexpr UINT kSplitterId = 1079;
    static constexpr UINT kTreeId = 1051;
    static constexpr UINT kImageCtrlId = 2130;
    // The settings value of the image pane's width (section "Preference").
    static constexpr const char* kPaneWidthSetting = "CorrectImagePaneWidth";
    static constexpr int kDefaultPaneWidth = 300;
    // The image pane is never made narrower than this by the splitter check; a stored width
    // below it counts as none.
    static constexpr int kMinImagePaneWidth = 160;
    // The frame's status refresh, paused while the print preview asks its questions.
    static constexpr UINT kStatusTimer = 1;
    static constexpr UINT kStatusPeriodMs = 300;

    // The reader's profile gives the panes theirs (they show and play, and change nothing).
    explicit CAPhotoView(QWidget* parent = nullptr, ProgramProfile profile = ProgramProfile::Authoring);
    ProgramProfile GetProfile() const { return m_profile; }
    // The reader's view shows, plays and prints: it adds, deletes, searches, edits, saves,
    // mails, pastes and colour-matches nothing, and opens dropped message documents only.
    bool IsReader() const { return m_profile == ProgramProfile::Reader; }
    ~CAPhotoView() override;

    // ---- panes ------------------------------------------------------------------------
    // Makes the splitter and the panes the first time; afterwards fetches the panes. With
    // resetOwner the panes are given the owner again, which empties them.
    void CreatePanes(bool resetOwner);
    // The panes get the owner again and the comment pane holds no content.
    void ResetPanes();
    APhotoImgPane* GetImgPane() const { return m_imgPane; }
    APhotoCommentPane* GetCommentPane() const { return m_commentPane; }
    CSplitter* GetSplitter() const { return m_splitter; }
    // The window the panes post their commands to: the owner, else the program's main window.
    void SetOwnerWnd(CWndBase* owner) { m_owner = owner ? owner->GetWidget() : nullptr; }
    CWndBase* GetNotifyWnd() const;
    void SetStatusHelp(CStatusBarHelp* help) { m_statusHelp = help; }
    CStatusBarHelp* GetStatusHelp() const { return m_statusHelp; }
    // A clipboard format more that a drop on the picture may bring file names in.
    void AddDropFormat(UINT format);
    // Both panes' minimum sizes side by side with the borders (the frame's minimum).
    QSize GetMinimumViewSize() const;
    // The image pane's minimum width checked on every layout of the splitter.
    BOOL CanRecalcLayout(CSplitter* splitter) override;

    // ---- the document's interface -----------------------------------------------------
    bool LoadMainPicture(const std::string& path, int32_t loadMode) override { return OpenImage(path, loadMode != 0); }
    bool LoadPicture(const std::string& path, int32_t loadMode, CImageBuffer& out) override;
    bool LoadParentImage(const std::string& path) override { return AddParentImage(path); }
    void SetMainPictureName(const std::string& name) override { SetTitleText(name); }
    void TakeContent(CAPhotoContent& content) override { OnDocumentLoaded(content); }
    void FillContent(CAPhotoContent& content) override;
    void AppendTopLevelItem(const CAnoItem& item) override;
    void SetReadOnlyDisplay(int32_t value) override { SetReadOnly(value != 0); }
    void ClearContent() override;
    bool CanCloseView() override;
    std::string GetViewTitle() const override { return GetTitleText(); }

    // Loads a picture file as the main picture (with the import dialog when `progress`).
    bool OpenImage(const std::string& path, bool progress);
    // Sets a second picture beside the main one on a new main picture; the areas follow the
    // first picture.
    bool AddParentImage(const std::string& path);
    // After a document was read: the panes take its outline, title and picture. A picture the
    // document held but that did not load is reported once the open is over.
    bool OnDocumentLoaded(CAPhotoContent& content);
    void SetReadOnly(bool readOnly);
    // A document opened read-only: nothing may change, not even through saving.
    void SetOpenReadOnly(bool openReadOnly);
    void SetTitleText(const std::string& title);
    std::string GetTitleText() const;
    // Adds the annotation at the outline's current level; nothing for a kind other than 1-3.
    void InsertAnnotation(const CAnoItem& item);
    // The annotation the play command and the viewer take: the outline's current entry, else
    // the one the pointer rests on; null when there is none.
    const CAnoItem* GetCurrentAnnotation() const;

    // ---- pictures ----------------------------------------------------------------------
    // The picture as shown (after input matching), else the content's main picture.
    const CImageBuffer& GetMainImage() const;
    // The printer-matched copy while printing, else GetMainImage.
    const CImageBuffer& GetDisplayImage() const;
    const CDib& GetScreenBitmap() const { return m_screenBitmap; }
    bool HasUndoImage() const { return m_undoImage.IsValid() != FALSE; }
    int GetRotation() const { return m_rotation; }
    // Makes the screen picture and bitmap again and shows them.
    void RefreshImages();
    void OnCommentSelChanged();
    // The files of the drop the image pane just took.
    void OnFileDropped();
    // Opens what a drop counted: one document, one picture (beside a picture opened as the
    // document, else on its own) or two pictures side by side; anything else does nothing.
    void OpenDroppedFiles(const DroppedFiles& files);

    // Area colours of the printed and shown annotations.
    static COLORREF GetAreaColor(int index);

    CAnoTextStyle& GetTextStyle() { return m_textStyle; }
    CAnoPrintPages& GetPrintPages() { return m_pages; }

    // ---- framework -----------------------------------------------------------------------
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // APhotoViewCommands.cpp
    void RegisterCommands();
    void RegisterNotices();
    // Cuts the commands the reader has no use for from the tables.
    void ReduceToReading();
    bool PanesDoEdit(UINT id);
    bool PanesEnable(UINT id);
    void OnAddAnnotation();
    void OnDeleteAnnotation();
    void OnClearAnnotation();
    void OnFont();
    void OnSearch();
    void OnFindNext();
    void OnContentExport();
    void OnMouseOnComment();
    void OnAreaDrawing();
    void OnAreaDrawn();
    void OnImagePointDown(const NMIMAGECTRL& notice);
    void OnImagePointUp();
    void UpdateSizePane(CCmdUI* ui);
    void ShowArea(const CAnoArea& area);
    void SetModified();
    bool HasMainImage() const;

    // APhotoViewImages.cpp
    bool LoadImageFile(const std::string& path, bool progress, CImageBuffer& out);
    bool MakeMainImage(CImageBuffer& loaded, CImageBuffer& out) const;
    void FreeImages();
    void MakeScreenImage();
    void MakeScreenBitmap();
    // The picture changed (or the colour settings did): both matchings may run again.
    void ForgetMatchingFailures();
    void OnRotate(bool right);
    void OnUndo();
    void OnPaste();
    void OnCopy();
    // Ends the undo of the picture steps: the outline or the picture changed under it.
    void EndUndo();
    // The undo ends once the outline's areas are no longer those it would restore.
    void CheckUndo();

    // APhotoViewPrint.cpp
    // The print preview in print or save mode; `page` gets the page it showed last.
    int RunPrintDialog(bool saveMode, int& page);
    void OnPrintDialog();
    void OnSavePrintScreen();
    AnoPrintDocument MakePrintDocument();

    CAPhotoDoc* GetPhotoDoc() const;
    CAPhotoContent& Content() const;
    void SavePaneWidth();
    void DestroyPanes();
    void ReportLoadProblems();

    ProgramProfile m_profile;
    CSplitter* m_splitter = nullptr;
    APhotoImgPane* m_imgPane = nullptr;
    APhotoCommentPane* m_commentPane = nullptr;
    QPointer<QWidget> m_owner;
    CStatusBarHelp* m_statusHelp = nullptr;
    CImageBuffer m_screenImage;
    CImageBuffer m_printImage;
    CDib m_screenBitmap;
    // The input and the display matching of the screen picture each remember their own failure:
    // a failed one is not tried (nor reported) again for this picture until the picture or the
    // colour settings change, and never keeps the other from running.
    bool m_inputMatchingFailed = false;
    bool m_displayMatchingFailed = false;
    int m_currentPage = 1;
    int m_rotation = 0;
    CAnoTextStyle m_textStyle;
    CAnoPrintPages m_pages;
    CAnoEntryArray m_printEntries;
    CImageBuffer m_undoImage;
    std::vector<CAnoArea> m_areasBefore;
    std::vector<CAnoArea> m_areasAfter;
    std::string m_searchText;
    CAnoSearchDlog* m_searchDlog = nullptr; // a child of the view, made on first use
    // Used when the view has no message document (a view on its own).
    std::unique_ptr<CAPhotoContent> m_ownContent;
    bool m_destroyed = false;
    // The document just opened lost its picture, entries beyond what the program holds or the
    // rest of a file that broke off; cleared once told or when the content goes.
    bool m_pictureDamaged = false;
    bool m_outlineCut = false;
    bool m_cutShort = false;
};
