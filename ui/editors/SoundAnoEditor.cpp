/*
 * Sound annotation editor: lists wave files, plays the selected or double-clicked one through the
 * shared wave-out window, and records new sounds through the record dialog. m_sound is the single
 * CWave used for both playing and recording, so recording and playing stop it first. m_listener
 * hears when playing or recording ends and refreshes the buttons. StoreNewRecording drives
 * WriteRecording: it falls back to the user's folder, shows the folder written to, and offers a
 * retry when every write fails.
 */
#include "ui/editors/SoundAnoEditor.h"

#include "controls/bars/ButtonEx.h"
#include "core/format/AnoItem.h"
#include "media/util/PathUtils.h"
#include "media/sound/WaveOutWnd.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "platform/gui/WaitCursor.h"
#include "ui/AnoCommandIds.h"
#include "ui/dialogs/RecDlog.h"
#include "ui/editors/FileListCtrl.h"

#include <filesystem>

namespace {

constexpr int kMargin = 5;
constexpr DWORD kRecordingRate = 11025;
constexpr WORD kRecordingBits = 8;

// Subclasses the dialog item as a button painted in the scheme's button-face colour and gives it
// the image resource as its icon; returns null when the item is missing.
CButtonEx* IconButton(UINT id, UINT image, CWndBase* parent)
{
    CButtonEx* button = CButtonEx::SubclassDlgItem(id, parent, GetSchemeSysColor(COLOR_BTNFACE));
    if (button)
        button->setIcon(QIcon(QPixmap::fromImage(LoadImageResource(image))));
    return button;
}

} // namespace

CSoundAnoEditor::CSoundAnoEditor(QWidget* parent)
    : CFileAnoEditor(IDD_SOUND_ANO_EDITOR, "SoundAnoDefault", UserFolder::Music, parent)
{
    AddCommand(IDC_ANO_ADD, [this] { PostToOwner(ID_ADDANOTATION); });
    AddCommand(IDC_ANO_CLEAR, [this] { OnClear(); });
    AddCommand(IDC_ANO_RECORD, [this] { OnRecord(); });
    AddCommand(IDC_ANO_PLAY, [this] { OnPlay(); });
    AddCommand(IDC_ANO_STOP, [this] { OnStop(); });
    // The play button losing the focus ends the playing.
    AddNotify(IDC_ANO_PLAY, kNotifyKillFocus, [this](NMHDR*) {
        OnStop();
        return LRESULT(0);
    });
}

CSoundAnoEditor::~CSoundAnoEditor()
{
    // Closes the sound device before the members are destroyed.
    m_sound.Close();
}

int CSoundAnoEditor::GetAnoKind() const
{
    return kAnoKindSound;
}

bool CSoundAnoEditor::OnInitDialog()
{
    CFileAnoEditor::OnInitDialog();
    // The icon buttons can only be subclassed once the base dialog has created its items.
    m_record = IconButton(IDC_ANO_RECORD, IDB_ANO_RECORD, this);
    m_play = IconButton(IDC_ANO_PLAY, IDB_ANO_PLAY, this);
    m_stop = IconButton(IDC_ANO_STOP, IDB_ANO_STOP, this);
    WatchKeys();
    LayoutControls();
    UpdateCommandUI();
    return true;
}

void CSoundAnoEditor::GetFileExtensions(std::vector<std::string>& out) const
{
    out = {"wav"};
}

void CSoundAnoEditor::LayoutControls()
{
    // Layout waits until every button has been found.
    if (!m_add || !m_clear || !m_up || !m_play || !m_record || !m_stop)
        return;
    // The file column is as wide as the play button. Play goes at its bottom, record one margin
    // above play, and stop at its top.
    const QRect column = LayoutFileControls(m_play->width());
    m_play->move(column.left(), column.bottom() + 1 - m_play->height());
    m_record->move(column.left(), m_play->y() - kMargin - m_record->height());
    // The top of the column, level with the up button, is free for the stop button.
    m_stop->move(column.left(), column.top());
}

int CSoundAnoEditor::GetMinHeight() const
{
    if (!m_play || !m_up)
        return 0;
    // The minimum height fits four play-button heights plus the up button and 30 pixels of gaps.
    return 4 * m_play->height() + m_up->height() + 30;
}

void CSoundAnoEditor::UpdateCommandUI()
{
    CFileAnoEditor::UpdateCommandUI();
    if (m_record)
        m_record->setEnabled(true);
    if (m_play)
        m_play->setEnabled(IsCommandEnabled(ID_ADDANOTATION));
    if (m_stop)
        m_stop->setEnabled(m_sound.GetOutstanding() > 0);
}

void CSoundAnoEditor::OnRecord()
{
    // Any playing is stopped before the format switches to the 11025 Hz, 8-bit recording format.
    m_sound.Stop();
    m_sound.SetFormat(kRecordingRate, kRecordingBits, 0);
    // The recording becomes a file only here, once the dialog ends with OK.
    CRecDlog dialog(this, &m_sound);
    // Only a dialog ended with OK turns the take into a file; otherwise it just stays in m_sound.
    if (dialog.DoModal() == IDOK)
        StoreNewRecording();
    UpdateCommandUI();
}

std::string CSoundAnoEditor::StoreNewRecording()
{
    for (;;) {
        // While the root list is shown there is no folder to write into: the default one is
        // used. A folder the user may not write into (the program's own, a medium mounted
        // read-only) hands the take to the user's own folder; either way it is shown, so the
        // new file is where the user sees it.
        std::string folder = GetCurrentFolder().empty() ? GetDefaultFolder() : GetCurrentFolder();
        std::string path = WriteRecording(folder);
        // The retry in the user's folder is skipped when that folder has just failed, so no folder
        // is tried twice in one round.
        if (path.empty() && folder != GetUserFolder()) {
            folder = GetUserFolder();
            path = WriteRecording(folder);
        }
        if (!path.empty()) {
            std::string name;
            GetFileNamePart(path, name, true);
            // Switching folders reloads the list; in the same folder it is refreshed, so the new
            // file is listed before it is selected.
            if (folder != GetCurrentFolder())
                SetCurrentFolder(folder);
            else
                RefreshList();
            SelectItemByName(name, true);
            if (CFileListCtrl* list = GetFileList())
                list->setFocus();
            return path;
        }
        // Retry runs another full round; any other answer gives up and returns empty, with the
        // recording still held in m_sound.
        if (AfxMessageBox(kWriteFailedMessage, MB_RETRYCANCEL | MB_ICONEXCLAMATION, {}, this) != IDRETRY)
            return {};
    }
}

std::string CSoundAnoEditor::WriteRecording(const std::string& folder)
{
    std::string path = JoinPath(folder, kNewRecordingName);
    std::error_code ec;
    // The error_code overload never throws; an error counts as "does not exist" and the plain name
    // is kept.
    if (std::filesystem::exists(path, ec)) {
        std::string unique;
        MakeUniqueFileName(path, unique, true);
        path = JoinPath(folder, unique);
    }
    // Empty means the save failed, which StoreNewRecording takes as its cue to try another folder.
    return m_sound.SaveToFile(path) ? path : std::string();
}

void CSoundAnoEditor::OnPlay()
{
    Play(GetSelectedFile());
}

void CSoundAnoEditor::ActivateFile(const std::string& path)
{
    // The focus moves to play, so that leaving play later stops the sound through the kill-focus
    // notification.
    if (m_play)
        m_play->setFocus();
    Play(path);
}

void CSoundAnoEditor::Play(const std::string& path)
{
    // An empty path skips playing but still refreshes the buttons.
    if (!path.empty()) {
        CWaitCursor wait;
        m_sound.Stop();
        // A file that does not load is simply not played; no message is shown.
        if (m_sound.LoadFromFile(path))
            m_sound.Play(CWaveOutWnd::GetShared(), &m_listener);
    }
    UpdateCommandUI();
}

void CSoundAnoEditor::OnStop()
{
    m_sound.Stop();
    UpdateCommandUI();
}

void CSoundAnoEditor::OnClear()
{
    // The selection is cleared but any playing continues; the owner is then told to clear the
    // annotation.
    SelectItemByName({}, false);
    PostToOwner(ID_CLEARANOTATION);
}

bool CSoundAnoEditor::FillAnnotation(CAnoItem& item)
{
    const std::string path = GetText();
    // Either an empty path or a file SetSoundFile rejects leads to the same message.
    if (!path.empty() && item.SetSoundFile(path))
        return true;
    AfxMessageBox(kWaveImportFailedMessage, MB_OK | MB_ICONEXCLAMATION, {}, this);
    return false;
}
