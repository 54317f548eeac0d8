// The sound server connection's own threads. Qt Multimedia 6.4 keeps one process-wide connection
// to PulseAudio, served by a libpulse event-loop thread, and tears it down after main returns
// without taking that thread's lock: when the thread is dispatching just then (a reply or a
// server event arriving), both touch libpulse's loop at once and the program aborts inside
// libpulse. The loops are noted here as libpulse makes them, so that the program can stop
// them in an orderly way once its sound devices are closed; the late teardown then finds the
// thread gone and frees the connection alone.
//
// The same place keeps that connection coming back: a connect that fails because no server
// is there is reported the way Qt retries on (see pa_context_connect in the source), so a
// server that ends and comes back, or starts after the program, is used again.
#pragma once

// Stops every sound-server event-loop thread the process has (each one joins before this
// returns); nothing may use Qt Multimedia's sound devices afterwards. The number stopped.
int StopSoundServerLoops();
