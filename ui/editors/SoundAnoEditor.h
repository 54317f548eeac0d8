// The sound editor: picks a wave file for a sound annotation from a file list, plays it, and
// records new sounds into "New.wav" files of the current folder.
#pragma once

#include "media/sound/Wave.h"
#include "media/sound/WaveListener.h"
#include "ui/editors/FileAnoEditor.h"

constexpr UINT IDD_SOUND_ANO_EDITOR = 907;
constexpr UINT IDC_ANO_RECORD = 1082;
constexpr UINT IDC_ANO_PLAY = 1075;
constexpr UINT IDC_ANO_STOP = 1078;

class CSoundAnoEditor : public CFileAnoEditor {
public:
    // Shown when a recording could not be written; the user may retry.
    static constexpr UINT kWriteFailedMessage = 6131;
    static constexpr const char* kNewRecordingName = "New.wav";

    explicit CSoundAnoEditor(QWidget* parent = nullptr);
    // Ends playing before the sound goes; stores the current folder.
    ~CSoundAnoEditor() override;

    int GetAnoKind() const override;
    void LayoutControls() override;
    void UpdateCommandUI() override;
    int GetMinHeight() const override;
    void GetFileExtensions(std::vector<std::string>& out) const override;
    // A double-clicked file is played.
    void ActivateFile(const std::string& path) override;
    void ResetPreview() override { UpdateCommandUI(); }
    // Attaches the selected wave file; one that cannot be read as a wave file gives message
    // 6290.
    bool FillAnnotation(CAnoItem& item) override;

    void OnRecord();
    void OnPlay();
    void OnStop();
    // Writes the sound as "New.wav" (or "New~n.wav") in the current folder, or in the default
    // folder while the root list is shown; where that can't be written, in the user's folder.
    // The folder written to is shown with the new file selected. When no folder takes it the
    // failure is reported with the choice to retry; the sound is kept. The path, or empty.
    std::string StoreNewRecording();

    const CWave& GetSound() const { return m_sound; }

protected:
    bool OnInitDialog() override;
    void OnSelectionChanged() override { UpdateCommandUI(); }

private:
    class Listener : public CWaveListener {
    public:
        explicit Listener(CSoundAnoEditor* owner) : m_owner(owner) {}
        void OnRecordingStopped(CWave*) override { m_owner->UpdateCommandUI(); }
        void OnPlaybackFinished(CWave*) override { m_owner->UpdateCommandUI(); }

    private:
        CSoundAnoEditor* m_owner;
    };

    void Play(const std::string& path);
    // The sound as a new "New.wav" of the folder; the path, or empty when it can't be written.
    std::string WriteRecording(const std::string& folder);
    void OnClear();

    QWidget* m_record = nullptr;
    QWidget* m_play = nullptr;
    QWidget* m_stop = nullptr;
    // Declared before the sound, which may still tell it of a stop while it goes.
    Listener m_listener{this};
    CWave m_sound;
};
