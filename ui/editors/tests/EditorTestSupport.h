// What the editor tests share: an owner window standing in for the image pane (it hosts one
// editor, records the commands it receives and answers the enable queries by the pane's
// rules), message boxes caught by string id, and a private settings store with the program's
// plug-in folder as its home path, and a private home folder of the user.
#pragma once

#include "media/plugins/ImporterHost.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WndBase.h"
#include "platform/system/ProcessLocks.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/PictureLoadHold.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/AnoCommandIds.h"
#include "ui/editors/AnoEditor.h"
#include "ui/editors/FileListCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editortest {

// The image pane's part: add needs a drawn area and the editor's consent; clear is enabled
// with an area, else as the editor says.
class TestOwner : public CWnd {
public:
    TestOwner()
    {
        AddCommand(ID_ADDANOTATION, [this] { received.push_back(ID_ADDANOTATION); },
                   [this](CCmdUI* ui) { ui->Enable(areaDrawn && editor && editor->IsCommandEnabled(ID_ADDANOTATION)); });
        AddCommand(ID_CLEARANOTATION, [this] { received.push_back(ID_CLEARANOTATION); },
                   [this](CCmdUI* ui) {
                       ui->Enable(areaDrawn || (editor && editor->IsCommandEnabled(ID_CLEARANOTATION)));
                   });
        resize(640, 320);
    }

    // Takes the editor as its child panel and shows both.
    template <class Editor>
    Editor* Host(Editor* e, QSize size = QSize(600, 260))
    {
        editor = e;
        e->SetNotifyWnd(this);
        e->Create();
        e->setGeometry(QRect(QPoint(10, 10), size));
        e->show();
        show();
        // The focus lives only in the active window.
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        return e;
    }

    // Lets posted commands arrive.
    void Deliver() { QApplication::processEvents(); }
    std::vector<UINT> Take()
    {
        Deliver();
        std::vector<UINT> r;
        r.swap(received);
        return r;
    }

    CAnoEditor* editor = nullptr;
    bool areaDrawn = true;
    std::vector<UINT> received;
};

// Message boxes by string id: each shown box is recorded; answers come from the queue (IDOK
// when it is empty).
class MessageCatcher {
public:
    MessageCatcher()
    {
        m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
            texts.push_back(r.text);
            types.push_back(r.type);
            if (onShow)
                onShow();
            if (answers.empty())
                return IDOK;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~MessageCatcher() { SetMessageBoxService(m_previous); }
    // Whether the last box showed the string of this id.
    bool Showed(UINT id) const { return !texts.empty() && texts.back() == LoadStringResource(id); }

    std::vector<std::string> texts;
    std::vector<UINT> types;
    std::deque<int> answers;
    std::function<void()> onShow;

private:
    MessageBoxService m_previous;
};

// A private registry with the settings path the program uses and the build's bin/ as home
// folder, so the installed importers are found.
class EditorEnvironment {
public:
    EditorEnvironment()
        : m_user(registry::kUserDirVariable, m_scratch / "registry"),
          m_machine(registry::kMachineDirVariable, m_scratch / "machine"), m_home("HOME", m_scratch / "home")
    {
        // The editors start in the user's folders and write recordings there.
        std::filesystem::create_directories(m_scratch / "home");
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath",
                              std::string(PVX_BINARY_DIR) + "/bin");
        CImporterHost::ResetExtensionCache();
        RegisterResourceModule(VelostraPIResources());
    }
    ~EditorEnvironment() { UnregisterResourceModule(VelostraPIResources()); }

    // A new folder in the scratch area.
    std::string Folder(const std::string& name) const
    {
        const std::string path = m_scratch / name;
        std::filesystem::create_directories(path);
        return path;
    }
    const ScratchFolder& Scratch() const { return m_scratch; }

private:
    ScratchFolder m_scratch;
    ScopedEnv m_user;
    ScopedEnv m_machine;
    ScopedEnv m_home;
};

// The list item with the label; -1 when none has it.
inline int ItemIndex(const CFileListCtrl* list, const std::string& label)
{
    for (int i = 0; i < list->GetItemCount(); ++i) {
        if (list->GetItemLabel(i) == label)
            return i;
    }
    return -1;
}

// Where the item with the label is, in the list's viewport.
inline QPoint ItemCentre(CFileListCtrl* list, const std::string& label)
{
    const int i = ItemIndex(list, label);
    EXPECT_GE(i, 0) << label << " not listed";
    return i < 0 ? QPoint() : list->visualItemRect(list->item(i)).center();
}

inline void ClickItem(CFileListCtrl* list, const std::string& label)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ItemCentre(list, label));
}

inline void DoubleClickItem(CFileListCtrl* list, const std::string& label)
{
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, ItemCentre(list, label));
}

// Runs `step` every 20 ms, also inside the modal loops the code under test runs, until it
// returns true or `timeoutMs` have passed.
inline void EveryFewMs(std::function<bool()> step, int timeoutMs = 30000)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, step = std::move(step), timeoutMs] {
        if (step() || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

using ::PictureLoadHold;

// The modal dialog of type D open now, or null.
template <class D>
D* ModalDialog()
{
    return dynamic_cast<D*>(QApplication::activeModalWidget());
}

} // namespace editortest
