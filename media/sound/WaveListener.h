// What a sound tells its owner (an editor, the recording dialog) while it records or plays.
// Every notice arrives on the user-interface thread, possibly from inside CWave::Stop.
#pragma once

class CWave;

class CWaveListener {
public:
    virtual ~CWaveListener() = default;
    // A recorded block was appended to the sound.
    virtual void OnBlockRecorded(CWave* /*wave*/) {}
    // The recording device gave back an empty buffer: the recording has ended.
    virtual void OnRecordingStopped(CWave* /*wave*/) {}
    // The last outstanding buffer of the sound has been played (or given back by Stop).
    virtual void OnPlaybackFinished(CWave* /*wave*/) {}
};
