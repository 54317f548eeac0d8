/*
 * Records sound into its own wave object, plays it back, and on OK copies it to the caller's
 * CWave. The dialog passes itself as the listener to Record and Play, and OnRecordingStopped and
 * OnPlaybackFinished clear the busy flags. OK and Cancel set m_closing, stop the device, and end
 * the dialog through EndIfIdle, which runs once and copies only for IDOK. A status timer redraws
 * the rate and the elapsed and total times, and stops a recording at the time limit.
 */
#include "ui/dialogs/RecDlog.h"

#include "controls/bars/ButtonEx.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WaitCursor.h"

#include <cstdio>

namespace {

constexpr UINT kRecordingString = 6277;
constexpr UINT kPlayingString = 6278;
constexpr UINT kIdleString = 6279;
// The sound device could not be opened or started (our own text).
constexpr UINT kNoSoundDeviceString = 6296;

// Every text gets the same three values in order: the rate in kHz, then the elapsed and total
// clock strings; a missing text gives an empty string.
std::string Format(UINT id, int kiloHertz, const std::string& elapsed, const std::string& total)
{
    const std::string format = LoadStringResource(id);
    if (format.empty())
        return {};
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), kiloHertz, elapsed.c_str(), total.c_str());
    return text;
}

} // namespace

CRecDlog::CRecDlog(QWidget* parent, CWave* target) : CDialogEx(IDD_RECORD, parent), m_target(target)
{
    AddCommand(IDC_REC_RECORD, [this] { OnRecord(); });
    AddCommand(IDC_REC_STOP, [this] { OnStop(); });
    AddCommand(IDC_REC_PLAY, [this] { OnPlay(); });
}

CRecDlog::~CRecDlog()
{
    // The devices are closed; nothing ends the dialog from here.
    m_closing = true;
    // With m_ended already set, any stop notice during Close reaches EndIfIdle and returns there,
    // so EndDialog is not called from the destructor.
    m_ended = true;
    m_sound.Close();
}

bool CRecDlog::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    for (UINT id : {IDC_REC_RECORD, IDC_REC_STOP, IDC_REC_PLAY, UINT(IDOK), UINT(IDCANCEL)})
        CButtonEx::SubclassDlgItem(id, this, GetSchemeSysColor(COLOR_BTNFACE));
    SetTimer(kStatusTimer, kStatusMs);
    UpdateButtons();
    SetDlgItemText(IDC_REC_STATUS, BuildStatusText());
    return true;
}

void CRecDlog::UpdateButtons()
{
    const bool busy = m_recording || m_playing;
    const bool hasData = m_sound.GetDataSize() > 0;
    EnableDlgItem(IDC_REC_RECORD, !busy);
    // During playback Play pauses and resumes, so it stays pressable.
    EnableDlgItem(IDC_REC_PLAY, !m_recording && hasData);
    // Stop also stays enabled while the device still reports outstanding blocks, even after both
    // flags are cleared.
    EnableDlgItem(IDC_REC_STOP, busy || m_sound.GetOutstanding() > 0);
    // OK needs recorded data and nothing running.
    EnableDlgItem(IDOK, !busy && hasData);
}

void CRecDlog::OnRecord()
{
    if (m_recording || m_closing)
        return;
    m_sound.Stop();
    CWaitCursor wait;
    // The flag and buttons change before the device opens, so Record and Play are already disabled
    // under the wait cursor.
    m_recording = true;
    UpdateButtons();
    m_started.start();
    // Earlier data is dropped before a new recording starts.
    m_sound.RemoveAllBlocks();
    // On failure, the flag, the clock and the buttons are all undone before the message shows.
    if (!m_sound.Record(nullptr, this)) {
        // No device to record from: nothing runs, and the user is told so.
        m_recording = false;
        m_started.invalidate();
        UpdateButtons();
        AfxMessageBox(kNoSoundDeviceString, MB_OK | MB_ICONEXCLAMATION, {}, this);
    }
}

void CRecDlog::OnStop()
{
    // Both end before Stop returns; the listener hears of it from inside.
    m_sound.Stop();
    if (m_recording) {
        m_recording = false;
        UpdateButtons();
    }
}

void CRecDlog::OnPlay()
{
    if (m_closing || m_recording)
        return;
    // While playing, Play pauses or resumes instead of restarting.
    if (m_playing) {
        m_sound.TogglePause();
        return;
    }
    m_playing = true;
    UpdateButtons();
    m_started.start();
    m_sound.Stop();
    if (!m_sound.Play(nullptr, this)) {
        m_playing = false;
        m_started.invalidate();
        UpdateButtons();
        AfxMessageBox(kNoSoundDeviceString, MB_OK | MB_ICONEXCLAMATION, {}, this);
    }
}

void CRecDlog::OnRecordingStopped(CWave*)
{
    m_recording = false;
    // While closing, the notice finishes the close instead of refreshing the buttons.
    if (m_closing)
        return EndIfIdle();
    UpdateButtons();
}

void CRecDlog::OnPlaybackFinished(CWave*)
{
    m_playing = false;
    if (m_closing)
        return EndIfIdle();
    UpdateButtons();
}

void CRecDlog::EndIfIdle()
{
    // m_ended makes this run once, whichever of OnOK, OnCancel or a stop notice reaches it first;
    // it waits while either flag is still set.
    if (m_ended || m_recording || m_playing)
        return;
    m_ended = true;
    // Only an OK with a target gets the recording; Cancel leaves the target as it was.
    if (m_endResult == IDOK && m_target)
        m_target->CopyFrom(m_sound);
    EndDialog(m_endResult);
}

void CRecDlog::OnOK()
{
    if (m_closing)
        return;
    // m_closing is set before OnStop, so the stop notices sent from inside Stop are routed to
    // EndIfIdle.
    m_closing = true;
    m_endResult = IDOK;
    OnStop();
    // Clearing the playback flag here means it cannot keep EndIfIdle waiting after the stop.
    m_playing = false;
    EndIfIdle();
}

void CRecDlog::OnCancel()
{
    if (m_closing)
        return;
    m_closing = true;
    // This takes the same steps as OnOK but ends with IDCANCEL, so nothing is copied.
    m_endResult = IDCANCEL;
    OnStop();
    m_playing = false;
    EndIfIdle();
}

std::string CRecDlog::FormatClock(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    // Hours wrap at 24; for example, 3725 seconds gives 01:02:05.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string CRecDlog::BuildStatusText() const
{
    const WAVEFORMATEX& format = m_sound.GetFormat();
    // Integer division means 44100 Hz shows as 44.
    const int kiloHertz = static_cast<int>(format.nSamplesPerSec / 1000);
    // Elapsed time is rounded to the nearest second, so 1499 ms gives 00:00:01 and 1500 ms gives
    // 00:00:02; an idle dialog shows zero.
    const std::string elapsed = (m_recording || m_playing) ? FormatClock((ElapsedMs() + 500) / 1000) : FormatClock(0);
    if (m_recording) {
        char limit[16];
        std::snprintf(limit, sizeof limit, "00:%02d:00", kLimitMinutes);
        return Format(kRecordingString, kiloHertz, elapsed, limit);
    }
    // A zero rate gives a zero total instead of a division by zero.
    const int64_t seconds = format.nSamplesPerSec == 0 ? 0 : static_cast<int64_t>(m_sound.GetDataSize() / format.nSamplesPerSec);
    return Format(m_playing ? kPlayingString : kIdleString, kiloHertz, elapsed, FormatClock(seconds));
}

void CRecDlog::OnTimer(UINT id)
{
    if (id != kStatusTimer)
        return CDialogEx::OnTimer(id);
    // A recording that reaches kLimitMs is stopped at the next tick, so it can run past the limit
    // by up to one timer period.
    if (m_recording && ElapsedMs() >= kLimitMs)
        OnStop();
    const std::string text = BuildStatusText();
    if (GetDlgItemText(IDC_REC_STATUS) != text)
        SetDlgItemText(IDC_REC_STATUS, text);
}
