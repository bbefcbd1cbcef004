// The sound libraries' own messages, routed into the program's logging categories.
//
// On a machine without a sound card or sound server, opening the audio output makes ALSA
// print a dozen "ALSA lib ... cannot find card" lines, and libinstpatch (FluidSynth's loader
// of DLS files, which it tries on every file that is not a SoundFont) prints GLib CRITICAL
// lines; FluidSynth itself prints its errors. None of this is a fault of the program (it
// plays silently then), so it goes to the categories "qh.sound" (FluidSynth),
// "qh.sound.alsa" and "qh.sound.glib", whose messages are info or debug: shown with
// QT_LOGGING_RULES="qh.sound*=true", never printed otherwise.
#pragma once

#include <QLoggingCategory>

namespace qh {

Q_DECLARE_LOGGING_CATEGORY(lcSoundAlsa)
Q_DECLARE_LOGGING_CATEGORY(lcSoundGlib)

// Installs the ALSA error handler and the GLib log handlers (where the program is built with
// them). Called before the first synthesizer is made; later calls do nothing.
void RouteSoundLibraryMessages();

}  // namespace qh
