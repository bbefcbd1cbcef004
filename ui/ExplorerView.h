// The explorer staff under the score: a short treble staff on which the mouse points at a
// note (its cells light on the diagram, a click plays it), which shows the notes of the
// harmonica cell under the mouse, and the note the listening mode hears with its cents.
// What it shows is state it holds; every change paints it anew.
#pragma once

#include <QStringList>

#include <optional>

#include "render/PageLayout.h"
#include "ui/ExplorerColumns.h"
#include "ui/PaintBox.h"

namespace qh {

class TExplorerView : public TPaintBox {
  Q_OBJECT

 public:
  explicit TExplorerView(QWidget* parent = nullptr);

  // The page layout the staff follows (its key and note colour).
  void SetLayout(const TPageLayout& layout);
  // The spellings of the diagram cell under the mouse (empty: none).
  void SetHoleNotes(const QStringList& spellings);
  // The note heard (a MIDI note and its cents), or none.
  void SetHeard(std::optional<int> midi, double cents = 0);
  std::optional<int> Heard() const { return FHeardMidi; }
  // Forgets where the mouse was (a new score).
  void ClearHover();

 signals:
  // The mouse points at a note (its pitch text), or at none ("").
  void PointedPitch(const QString& pitch);
  // A click on a note: play it in the key `tune`.
  void NoteClicked(const QString& pitch, int tune);

 private:
  struct THover {
    int Column = 0;
    int Step = 0;
    friend bool operator==(const THover&, const THover&) = default;
  };
  void PaintStaff(TCanvas& canvas) const;
  void Hover(int x, int y);
  std::optional<THover> HoverAt(int x, int y) const;
  static QString PitchOf(const THover& hover);

  TPageLayout FLayout;
  TExplorerColumns FColumns = InitExplorerColumns();
  std::optional<THover> FHover;
  QStringList FHoleNotes;
  std::optional<int> FHeardMidi;
  double FHeardCents = 0;
};

}  // namespace qh
