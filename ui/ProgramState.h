// What the program holds for its whole run. The composition root owns it; the main window
// fills it in its start-up sequence and works on it until it is destroyed.
#pragma once

#include <QString>

#include <memory>

#include "harmonica/Harmonica.h"
#include "playback/MidiUtil.h"
#include "settings/ExtraOptions.h"
#include "settings/LessonLibrary.h"
#include "settings/Option.h"
#include "ui/SaveFailure.h"

namespace qh {

struct TProgramState {
  QString ProgramFolder;                         // storage/ and module/ lie in it
  TGlobalOption GlobalOption;                    // the options (storage/option.dat)
  TExtraOptions ExtraOptions;                    // the newer options (storage/optionex.dat)
  TMidiOutHandle MidiOut;                        // the shared MIDI output
  TLessonLibrary LessonList;                     // the lesson library (storage/lesson.dat)
  std::unique_ptr<THarmonica> CurrentHarmonica;  // the model of the selected harmonica, if any
  // Failed saves the program made by itself, each shown once (quiet while the session ends).
  TSaveFailureNotice SaveNotices;
};

}  // namespace qh
