// APhotoImgPane: the left pane of the annotation view, a child dialog (template 911) with the
// main picture in an image control and, below it, a tab strip with the three annotation
// editors. Areas drawn on the picture become the area of the next annotation (the first area);
// the pane zooms and turns the picture, shows the areas the view hands it, forwards the
// control's drawing and hover notices to its parent, builds the annotation of the add command
// from the editor in front, and decides which dropped files the window takes.
//
// The reader's pane has neither the tab strip nor the editors: it shows, zooms and turns.
//
// Areas are in picture pixels. Zoom values are the image control's: 1/100 percent.
#pragma once

#include "controls/imagectrl/ImageCtrl.h"
#include "core/ProgramProfile.h"
#include "core/format/AnoArea.h"
#include "platform/gui/AccelTable.h"
#include "platform/gui/Dialog.h"

#include <QPointer>
#include <array>
#include <cstdint>
#include <vector>

class CAnoEditor;
class CAnoItem;
class CDib;
class CTabCtrlEx;

class APhotoImgPane : public CDialog, public CImageDropHandler {
public:
    static constexpr UINT IDD = 911;
    static constexpr UINT kTabId = 1074;
    // Editors in tab order: text, sound, image.
    static constexpr int kTextTab = 0;
    static constexpr int kSoundTab = 1;
    static constexpr int kImageTab = 2;
    // Tools (the view's tool commands).
    static constexpr UINT kToolRect = 258;
    static constexpr UINT kToolRoundRect = 259;
    static constexpr UINT kToolEllipse = 260;
    static constexpr UINT kToolFreehand = 261;
    static constexpr UINT kToolHand = 263;
    // The view commands the pane answers beside the edit commands.
    static constexpr UINT kZoomToArea = 245;
    static constexpr UINT kResetZoom = 246;
    static constexpr UINT kZoomIn = 249;
    static constexpr UINT kZoomOut = 250;
    static constexpr UINT kRotateRight = 252;
    static constexpr UINT kRotateLeft = 253;
    static constexpr UINT kZoom = 301;
    // The message of an annotation added without a drawn area.
    static constexpr UINT kWholeImageMessage = 6262;
    static constexpr int kMinImageSide = 160;
    // The free band below the picture of the pane without editors.
    static constexpr int kReaderBottomBand = 10;

    explicit APhotoImgPane(QWidget* parent = nullptr, ProgramProfile profile = ProgramProfile::Authoring);
    ~APhotoImgPane() override;

    CImageCtrl* GetImageCtrl() const { return m_image; }
    CTabCtrlEx* GetTabCtrl() const { return m_tab; }
    CAnoEditor* GetEditor(int tab) const;
    ProgramProfile GetProfile() const { return m_profile; }
    // The editor of the selected tab (none in the reader).
    CAnoEditor* GetCurrentEditor() const;
    // Brings the editor of the tab to the front (as a click on the tab does, without asking).
    void SelectEditor(int tab);

    // The picture shown (not owned: the view keeps it).
    void SetImage(CDib* dib, bool repaint);
    CDib* GetImage() const;
    // The view's reset: no picture, no zoom, the owner as the window every command goes to.
    void SetOwner(CWndBase* owner);
    // The owner, else the program's main window.
    CWndBase* GetNotifyWnd() const;

    // The area of the next annotation; empty when none is drawn.
    const CAnoArea& GetFirstArea() const;
    void SetSingleArea(const CAnoArea& area);
    void SetAreas(const std::vector<CAnoArea>& areas);
    const std::vector<CAnoArea>& GetAreas() const { return m_areas; }

    // 258-261 draw shapes, 263 is the hand; other ids are only stored.
    void SetToolMode(UINT id);
    UINT GetToolMode() const { return m_tool; }
    // The area shape of the tool: 1 rectangle, 2 rounded, 3 ellipse, 4 freehand, else 0.
    int32_t GetAreaShape() const;

    // The pane's part of the view's commands (zoom, turn, the edit commands of the editor in
    // front, add and clear).
    bool IsCommandEnabled(UINT id);
    // True when the pane handled the command.
    bool OnViewCommand(UINT id);

    // The add command's annotation from the editor in front: its content, the first area (the
    // whole picture after message 6262 when none is drawn), the user's name and the time now.
    // False, with `item` to be dropped, when the editor had nothing to add (it told the user
    // why, unless they cancelled).
    bool BuildAnnotation(CAnoItem& item);

    void SetReadOnly(bool readOnly);
    // Lets every editor bring its buttons up to the owner's enable rules.
    void UpdateUI();
    void ClearEditors();
    // After the preferences changed: the picture and its areas are drawn afresh. The areas on
    // the picture are always red (one area, or the few under the pointer, never need telling
    // apart), so no preference changes their look today.
    void ReadPreferences();
    // Hover notices reach the parent only while tracking is on.
    void SetHoverTracking(bool on);
    bool IsHoverTracking() const { return m_hoverTracking; }

    // Zoom and turn.
    void RotateLeft();
    void RotateRight();
    void ZoomToArea();
    void SetZoomArea(const RECT& rect);
    void ClearZoomArea();
    void ResetZoom();
    void ZoomIn();
    void ZoomOut();
    void UpdateZoomBounds();
    const RECT& GetZoomArea() const { return m_zoomArea; }
    bool IsZoomFlagSet() const { return m_zoomFlag; }
    bool IsZoomed() const { return m_zoomed; }
    int64_t GetLowerZoomBound() const { return m_lowerZoom; }
    int64_t GetUpperZoomBound() const { return m_upperZoom; }

    // Drops: the data the window takes (the view reads it while ID_FILEDROPPED is sent), and
    // whether pictures are refused (documents only).
    void AddDropFormat(UINT format);
    const QMimeData* GetDropData() const;
    void SetRefuseImages(bool refuse) { m_refuseImages = refuse; }
    DROPEFFECT OnDragEnter(const QMimeData* data, DWORD keyState, int x, int y) override;
    DROPEFFECT OnDragOver(const QMimeData* data, DWORD keyState, int x, int y) override;
    DROPEFFECT OnDragScroll(CWndBase* window, DWORD keyState, int x, int y) override;
    BOOL OnDrop(const QMimeData* data, DROPEFFECT effect, int x, int y) override;
    bool CanDropData(const QMimeData* data) const;

    // The smallest size that shows a picture square of 160 and the editor band.
    QSize GetMinimumSize() const;
    // Where the layout puts the picture square (pane coordinates).
    QRect GetImageSquare() const { return m_square; }

    void OnOK() override {}
    void OnCancel() override {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateEditors(const QRect& tabRect);
    // Zoom and turn: all the reader's pane answers.
    static bool IsViewingCommand(UINT id);
    void Layout();
    int EditorBandHeight() const;
    int TabHeaderHeight() const;
    void ShowSelectedEditor();
    // Keeps the pane's list and hands the areas that lie on the picture to the control.
    void StoreAreas(std::vector<CAnoArea> areas, bool toControl);
    void OnAreaNotice(int code);
    void ForwardNotice(const NMIMAGECTRL& notice);
    void ShowContextMenu();
    void PostToOwner(UINT id);
    static BOOL PaintArea(CDC* dc, int index, CCornerRect* clientArea, int phase, intptr_t self, intptr_t);

    // Zoom helpers (APhotoImgPaneZoom.cpp).
    void ZoomAt(int64_t zoom, int x, int y);
    void ZoomToRect(const RECT& rect);
    POINT ZoomStepCentre(int64_t zoom) const;
    void FitWhenNotZoomed();
    void Rotate(int degrees);
    bool HasBitmap() const;
    SIZE ImageSize() const;

    ProgramProfile m_profile;
    CAccelTable m_accel;
    std::vector<CAnoArea> m_areas;
    // The areas the control shows, in its order (those of m_areas that lie on the picture).
    std::vector<CAnoArea> m_shown;
    CImageCtrl* m_image = nullptr;
    UINT m_tool = kToolRect;
    bool m_hoverTracking = false;
    QPointer<QWidget> m_owner;
    RECT m_zoomArea{};
    bool m_zoomFlag = false;
    bool m_zoomed = false;
    int64_t m_lowerZoom = 0;
    int64_t m_upperZoom = 0;
    bool m_refuseImages = false;
    CTabCtrlEx* m_tab = nullptr;
    std::array<CAnoEditor*, 3> m_editors{};
    QRect m_square;
    QPoint m_contextPoint;
};
