// The thin MIDI layer: opening and closing the program's output, the channel plan and the
// messages the program sends (the player sends the notes, packed by PackShortMsg). Channel
// plan: 0 the demonstrated score (the `timbre` option), 1 the metronome (woodblock), 2 notes
// played from the harmonica diagram, the explorer staff and the about box (harmonica).
#pragma once

#include "playback/MidiOutput.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace qh {

// Channels and programs of the channel plan (General MIDI programs counted from 0).
inline constexpr std::uint8_t ScoreChannel = 0;
inline constexpr std::uint8_t MetronomeChannel = 1;
inline constexpr std::uint8_t ExplorerChannel = 2;
inline constexpr std::uint8_t WoodblockProgram = 115;
inline constexpr std::uint8_t HarmonicaProgram = 22;
// Velocity of the score's notes when the program demonstrates them.
inline constexpr std::uint8_t ScoreVelocity = 127;

// Status bytes (channel 0) of the messages the program sends.
inline constexpr std::uint8_t NoteOffStatus = 0x80;
inline constexpr std::uint8_t NoteOnStatus = 0x90;
inline constexpr std::uint8_t ProgramChangeStatus = 0xC0;

// One short message: status in the lowest byte, then the first and second data byte.
constexpr std::uint32_t PackShortMsg(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  return static_cast<std::uint32_t>(status) | (static_cast<std::uint32_t>(data1) << 8) |
         (static_cast<std::uint32_t>(data2) << 16);
}

using TMidiOutHandle = std::shared_ptr<TMidiOutput>;

// Opens the program's output: the embedded synthesizer with the best SoundFont that loads
// (see SoundFontCandidates), playing through the system's audio output. When no SoundFont
// loads or no audio output opens, the null output: silent, every send a no-op.
TMidiOutHandle OpenMidiOut(const QString& programFolder);

// Closes the output. A thread that still holds the handle may go on sending: its sends do
// nothing. A null handle is ignored.
void CloseMidiOut(const TMidiOutHandle& handle);

// Sets a channel's voice; nothing on a null or closed handle. Each value is taken as one byte.
// (Notes are sent by the player.)
void MidiProgramChange(const TMidiOutHandle& handle, std::uint8_t channel, std::uint8_t program);

}  // namespace qh
