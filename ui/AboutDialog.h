// TDlgAbout: the about box ("关于"). It shows the program's name and version, a picture of a
// harmonica and what the program is, links to the user guide, and plays a short harmonica
// tune note by note while it is open.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

#include "playback/Player.h"

class QLabel;
class QPushButton;

namespace qh {

// The about tune: its tokens in playing order, its key, tempo, channel and velocities.
extern const QStringList AboutTune;
inline constexpr int AboutTuneKey = -2;
inline constexpr std::uint32_t AboutBeatMillis = 681;
inline constexpr std::uint8_t AboutChannel = 2;
inline constexpr std::array<std::uint8_t, 21> AboutVelocities{80,  90, 90, 109, 80,  90, 90, 109, 80, 90, 90,
                                                              109, 90, 90, 90,  100, 90, 90, 95,  95, 109};

// The maker's texts: what the program is and its licence, where help is found, and the
// link to the user guide as shown.
QString GetNoticeText();
QString GetEmailText();
QString GetWebAddressText();

class TDlgAbout : public QDialog {
  Q_OBJECT

 public:
  // Plays the tune on `player` (none: the box stays silent).
  explicit TDlgAbout(TPlayer* player, QWidget* parent = nullptr);
  // Stops the note that sounds; nothing more starts.
  ~TDlgAbout() override;

  // The player's note-ended report: a report of the run the box is waiting for starts
  // the next note; any other is ignored.
  void NoteDone(TRunId run);
  void labelURLClick();

  // The run of the note sounding now (0 before the first note: no run has that id).
  TRunId GetPlayId() const { return PlayId; }
  int GetNextNote() const { return NextNote; }

  QLabel *Image = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label7 = nullptr, *labelCopyright = nullptr,
         *labelEmail = nullptr, *labelURL = nullptr;
  QPushButton* Button1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();

  // The window's player; gone when the window shut down while the box was open.
  QPointer<TPlayer> FPlayer;
  QStringList TuneNotes;
  TRunId PlayId = 0;
  int NextNote = 0;
};

}  // namespace qh
