// What the pane tests share: a stand-in for the view that owns the panes and records every
// command they send or post to it, annotations to fill the tree with, and the message boxes
// the panes show, answered by the test.
#pragma once

#include "core/format/AnoItem.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WndBase.h"

#include <QPoint>

class QWidget;
#include <set>
#include <string>
#include <vector>

class APhotoCommentPane;
class CAPhotoTree;

// The owner window: records WM_COMMAND ids in arrival order and, as the view does, offers the
// edit commands to the comment pane. Like the program's routing it answers the commands of the
// pane's buttons, enabled unless the test refuses them.
class PaneTestOwner : public CWnd {
public:
    PaneTestOwner();
    ~PaneTestOwner() override;

    std::vector<UINT> commands;
    APhotoCommentPane* pane = nullptr;
    std::set<UINT> refused;

    // How often the id arrived since the last Clear (posted commands once events ran).
    int Count(UINT id) const;
    void Clear() { commands.clear(); }

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// Notices a parent gets from a tree, in order.
class TreeTestParent : public CWnd {
public:
    std::vector<int> notices;
    std::vector<UINT> commands;
    int Count(int code) const;
    int CountCommand(UINT id) const;
    void Clear()
    {
        notices.clear();
        commands.clear();
    }

protected:
    bool OnNotify(WPARAM id, NMHDR* header, LRESULT* result) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// Message boxes answered by the test; the requests are kept.
class MessageBoxCapture {
public:
    explicit MessageBoxCapture(int answer = IDOK);
    ~MessageBoxCapture();
    std::vector<MessageBoxRequest> shown;
    int answer;

private:
    MessageBoxService m_previous;
};

// Registers the program's resource tables for the test's lifetime.
class ProgramResources {
public:
    ProgramResources();
    ~ProgramResources();
};

// A text annotation with an area.
CAnoItem MakeTextItem(const std::string& text, RECT area = RECT{10, 10, 50, 40});
// A sound annotation from a sox-made tone of the given length (seconds) in `folder`.
CAnoItem MakeSoundItem(const std::string& folder, const char* seconds = "0.3");
// An image annotation of a small picture.
CAnoItem MakeImageItem(const std::string& name);

// A double click as the window system delivers it to a widget: press, release, press, double
// click, release.
void DoubleClick(QWidget* widget, QPoint point);
// Runs posted events.
void Pump(int ms = 0);
// The centre of a tree row's text and of its check box, in the tree's viewport.
QPoint TextPoint(const CAPhotoTree* tree, int index);
QPoint BoxPoint(const CAPhotoTree* tree, int index);
