// Plays a list of note tokens one after another the way the practice controller chains
// them: each note's WM_NOTEDONE report starts the next note on the receiving thread, the
// ideal onset travelling with the report, and a metronome for one measure starts with
// the first note of every measure. Used to measure and test the timing of a run.
#pragma once

#include "playback/MetronomeThread.h"
#include "playback/NoteThread.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

class TNoteChain : public QObject {
 public:
  struct TSettings {
    TMidiOutHandle MidiOut;
    std::uint32_t BeatMillis = 681;
    int Tune = 0;
    int BeatsInSect = 4;  // time signature: beats per measure
    int BeatUnit = 4;     // time signature: the beat's note value
    bool Metronome = true;
    // Pass each note its ideal onset (the tempo grid); off, each thread counts from its own
    // start and the report's round trip adds up along the run.
    bool IdealOnsets = true;
  };

  TNoteChain(QStringList tokens, TSettings settings, QObject* parent = nullptr);

  // Plays the first token now; the rest follow as the reports arrive.
  void Start();
  bool Finished() const { return FFinished; }
  // Called on the receiving thread when the last token's report has arrived.
  std::function<void()> OnFinished;

  // The tempo grid of the run: the onset every token should have, measured from Start.
  const std::vector<TMidiClock::time_point>& GridOnsets() const { return FGridOnsets; }
  // The onsets of the measures, where the metronome's runs begin.
  const std::vector<TMidiClock::time_point>& MeasureOnsets() const { return FMeasureOnsets; }
  // The play id the chain's threads carry; reports with another id are ignored.
  int PlayId() const { return FPlayId; }

 protected:
  void customEvent(QEvent* event) override;

 private:
  void PlayNext(TMidiClock::time_point idealOnset);

  QStringList FTokens;
  TSettings FSettings;
  std::vector<bool> FMeasureStart;
  std::vector<TMidiClock::time_point> FGridOnsets;
  std::vector<TMidiClock::time_point> FMeasureOnsets;
  int FNext = 0;
  int FPlayId;
  bool FFinished = false;
  TNoteDoneLink FLink{this};
};
