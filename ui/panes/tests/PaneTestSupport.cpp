#include "ui/panes/tests/PaneTestSupport.h"

#include "media/image/ImageBuffer.h"
#include "media/image/ImageType.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Resources.h"
#include "platform/system/testsupport/RunCommand.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdlib>

PaneTestOwner::PaneTestOwner()
{
    resize(900, 640);
    for (UINT id : {UINT(ID_FILE_SAVE), ID_SAVECONTENTS, ID_SAVEPRINTSCREEN, UINT(ID_FILE_SEND_MAIL),
                    UINT(ID_FILE_PRINT_PREVIEW)})
        AddCommand(id, [] {}, [this](CCmdUI* ui) { ui->Enable(!refused.count(ui->m_nID)); });
}

PaneTestOwner::~PaneTestOwner() = default;

int PaneTestOwner::Count(UINT id) const
{
    return int(std::count(commands.begin(), commands.end(), id));
}

bool PaneTestOwner::OnCommand(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam);
    commands.push_back(id);
    // Every id is recorded and then offered to the comment pane when one is set. The command
    // always counts as handled.
    if (pane)
        pane->DoEditCommand(id);
    return true;
}

int TreeTestParent::Count(int code) const
{
    return int(std::count(notices.begin(), notices.end(), code));
}

int TreeTestParent::CountCommand(UINT id) const
{
    return int(std::count(commands.begin(), commands.end(), id));
}

bool TreeTestParent::OnNotify(WPARAM, NMHDR* header, LRESULT* result)
{
    notices.push_back(header->code);
    *result = 0;
    return true;
}

bool TreeTestParent::OnCommand(WPARAM wParam, LPARAM)
{
    commands.push_back(LOWORD(wParam));
    return true;
}

MessageBoxCapture::MessageBoxCapture(int answerWith) : answer(answerWith)
{
    // The answer is read each time a box is requested, so changing `answer` later changes later
    // replies. The previous service is kept for the destructor.
    m_previous = SetMessageBoxService([this](const MessageBoxRequest& request) {
        shown.push_back(request);
        return answer;
    });
}

MessageBoxCapture::~MessageBoxCapture()
{
    // Restores the earlier service, so nested captures must end in the reverse order of their
    // creation.
    SetMessageBoxService(m_previous);
}

ProgramResources::ProgramResources()
{
    RegisterResourceModule(VelostraPIResources());
}

ProgramResources::~ProgramResources()
{
    UnregisterResourceModule(VelostraPIResources());
}

CAnoItem MakeTextItem(const std::string& text, RECT area)
{
    CAnoItem item(kAnoKindText, "tester", CAnoItem::GetLocalTime(), CAnoArea(area, kAnoShapeRect));
    item.SetTextAnnotation(text);
    return item;
}

CAnoItem MakeSoundItem(const std::string& folder, const char* seconds)
{
    const std::string path = folder + "/tone.wav";
    CAnoItem item(kAnoKindSound, "tester", CAnoItem::GetLocalTime(), CAnoArea(RECT{5, 5, 30, 30}, kAnoShapeEllipse));
    // If sox fails, the item keeps its area but has no sound file.
    if (RunCommand({"sox", "-V1", "-r", "11025", "-n", "-b", "8", "-c", "1", path, "synth", seconds, "sine", "440"}).status == 0)
        item.SetSoundFile(path);
    return item;
}

CAnoItem MakeImageItem(const std::string& name)
{
    CAnoItem item(kAnoKindImage, "tester", CAnoItem::GetLocalTime(), CAnoArea(RECT{0, 0, 20, 20}, kAnoShapeRect));
    CImageBuffer picture;
    // If the buffer cannot be created, the item has no image.
    if (picture.Create(kStorageHeap, SIZE{64, 48}, kImageTypeBgr24)) {
        for (int y = 0; y < 48; ++y)
            std::fill_n(picture.GetRowPointer(y), 64 * 3, uint8_t(4 * y));
        item.SetImage("/pictures/" + name + ".jpg", picture);
    }
    return item;
}

void DoubleClick(QWidget* widget, QPoint point)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, point);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, point);
    QTest::mousePress(widget, Qt::LeftButton, {}, point);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, point);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, point);
}

void Pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents();
        // With ms 0 the loop runs a single pass of events and never waits. Otherwise it waits 5 ms
        // between passes until ms milliseconds have gone by.
        if (ms > 0)
            QTest::qWait(5);
    } while (timer.elapsed() < ms);
}

QPoint TextPoint(const CAPhotoTree* tree, int index)
{
    const RECT r = tree->GetTextRect(index);
    // A point 12 pixels right of and 8 pixels below the text rectangle's top left.
    return QPoint(r.left + 12, r.top + 8);
}

QPoint BoxPoint(const CAPhotoTree* tree, int index)
{
    const RECT r = tree->GetCheckBoxRect(index);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
