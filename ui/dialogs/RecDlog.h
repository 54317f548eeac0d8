// CRecDlog: records a sound for a sound annotation from the sound card straight into its own
// sound (11025 Hz, 8 bits, mono), lets the user play it back, and on OK hands it to the caller.
// A recording ends by Stop, OK, Cancel or after ten minutes and one second.
#pragma once

#include "media/sound/Wave.h"
#include "media/sound/WaveListener.h"
#include "controls/dialog/DialogEx.h"

#include <QElapsedTimer>
#include <string>

constexpr UINT IDD_RECORD = 175;
constexpr UINT IDC_REC_RECORD = 1082;
constexpr UINT IDC_REC_STOP = 1078;
constexpr UINT IDC_REC_PLAY = 1075;
constexpr UINT IDC_REC_STATUS = 2706;

class CRecDlog : public CDialogEx, public CWaveListener {
public:
    static constexpr UINT kStatusTimer = 1;
    static constexpr UINT kStatusMs = 100;
    static constexpr qint64 kLimitMs = 601000; // ten minutes and one second
    static constexpr int kLimitMinutes = 10;

    // `target` receives the recording on OK (it may be null).
    CRecDlog(QWidget* parent, CWave* target);
    ~CRecDlog() override;

    bool IsRecording() const { return m_recording; }
    bool IsPlaying() const { return m_playing; }
    const CWave& GetSound() const { return m_sound; }

    // The status line as the timer builds it.
    std::string BuildStatusText() const;
    // "hh:mm:ss" of whole seconds (hours modulo 24).
    static std::string FormatClock(int64_t seconds);

    void OnRecord();
    void OnStop();
    void OnPlay();
    // OK and Cancel (also the close box) stop first; only OK hands the sound over.
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    void OnTimer(UINT id) override;
    // Milliseconds since the current recording or playback started.
    virtual qint64 ElapsedMs() const { return m_started.isValid() ? m_started.elapsed() : 0; }

    // CWaveListener
    void OnRecordingStopped(CWave* wave) override;
    void OnPlaybackFinished(CWave* wave) override;

private:
    void UpdateButtons();
    void EndIfIdle();

    CWave m_sound;
    CWave* m_target;
    bool m_recording = false;
    bool m_playing = false;
    QElapsedTimer m_started;
    int m_endResult = IDCANCEL;
    bool m_closing = false;
    bool m_ended = false;
};
