// What the image pane tests share: a window standing in for the annotation view. It holds a
// real document (its main picture and outline), gives the pane the screen bitmap of the
// picture, answers the enable queries as the view does, builds and inserts annotations on the
// add command, shows an annotation's area on a selection change and marks the annotations
// under the pointer, and records every command and notice the pane sends it.
#pragma once

#include "controls/imagectrl/ImageCtrl.h"
#include "core/ProgramProfile.h"
#include "core/format/APhotoContent.h"
#include "media/image/Dib.h"
#include "platform/gui/WndBase.h"

#include <QPoint>
#include <string>
#include <vector>

class APhotoImgPane;

class ImgPaneHost : public CWnd {
public:
    // A pane of the size inside the window, showing a coded picture of width x height.
    ImgPaneHost(QSize paneSize, int width, int height, ProgramProfile profile = ProgramProfile::Authoring);
    ~ImgPaneHost() override;

    APhotoImgPane* pane = nullptr;
    CAPhotoContent content;
    CDib bitmap;

    // Everything received, in order: WM_COMMAND ids, and the codes of the forwarded notices
    // with the area or point they carried.
    std::vector<UINT> commands;
    std::vector<int> notices;
    CCornerRect lastNoticeArea;
    POINT lastNoticePoint{};
    // The files of the last drop, read while ID_FILEDROPPED ran.
    std::vector<std::string> droppedFiles;
    // New annotations go below this entry (-1: at the top level).
    int parentEntry = -1;
    // The outline may hold no more entries than this.
    size_t maxEntries = 256;

    int Count(UINT id) const;
    int CountNotice(int code) const;
    void Clear();

    // Makes the picture the document's main picture and the pane's bitmap.
    void LoadPicture(int width, int height);
    // The view's add command; the index of the new entry, -1 when nothing was added.
    int AddAnnotation();
    // The view's selection change: the entry's area shown and zoomed onto (-1: none).
    void SelectEntry(int index);
    int GetSelectedEntry() const { return m_selected; }
    // The view's quarter turn (252, 253): the outline's areas turn with the picture.
    void Rotate(UINT id);

    // The pane and the window shown and laid out.
    void ShowAll();

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(WPARAM id, NMHDR* header, LRESULT* result) override;

private:
    void RouteToPane(UINT id);

    int m_selected = -1;
};

// A 24-bit picture whose pixel (x, y) tells where it is (red x & 255, green y & 255, blue the
// high bits of both), so screen grabs can be checked against picture positions.
void MakeCodedPicture(CImageBuffer& out, int width, int height);
// The picture point a screen colour of the coded picture stands for.
QPoint DecodeCodedPixel(QRgb rgb);
// The control as it shows now, and the widget point of a picture point.
QImage GrabControl(CImageCtrl* control);
QPoint ControlPoint(CImageCtrl* control, POINT image);
// Presses at `from`, moves in steps to `to` and releases (control coordinates).
void DragOn(QWidget* widget, QPoint from, QPoint to, int steps = 4);
