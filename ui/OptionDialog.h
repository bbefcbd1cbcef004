// TDlgOption: the options dialog ("选项设置"). It edits nine of the program options (score
// lines and measures per line, tempo, metronome, numbered notation, demonstration voice,
// harmonica, highlight colour and key signature) and the master volume; the main window takes them back when the
// dialog is confirmed (TfrmMain::btnOptionClick).
#pragma once

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;

namespace qh {

class TDlgOption : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgOption(QWidget* parent = nullptr);

  void SetNotation(int value);
  int GetNotation() const;
  // The harmonica tablature band under the score: 0 not shown, 1 shown.
  void SetTablature(int value);
  int GetTablature() const;
  // The scroll bar's position is minus the key (-7 at the top shows seven sharps).
  void SetTune(int tune);
  int GetTune() const;
  void FillHarmonicas(const QStringList& names);
  void SelectHarmonica(const QString& name);
  // Empty for "不显示".
  QString GetHarmonica() const;
  void SetTimbre(int program);
  int GetTimbre() const;
  // The tempo an item of cmbBeatSpeed stands for: the number after its last blank, without
  // the closing bracket. 0 when there is none.
  static int TempoOfItem(const QString& text);
  // Selects the first item of that tempo; leaves the selection as it is when none has it.
  void SetBeatSpeed(int bpm);
  // The selected item's tempo; 0 when none is selected.
  int GetBeatSpeed() const;
  // Shows the picture of `tune` and hides the others.
  void ShowKeyImage(int tune);
  // The master volume, 0 to TExtraOptions::MaxVolume.
  void SetVolume(int volume);
  int GetVolume() const;
  // The highlight colour of pnlColor, 0x00BBGGRR.
  void SetColor(int bgr);
  int GetColor() const { return FColor; }

  // Handlers.
  void pnlColorClick();
  void sbTuneChange(int position);

  // The controls, named as in the dialog's design.
  QComboBox *cmbLines = nullptr, *cmbSects = nullptr, *cmbBeatSpeed = nullptr, *cmbMetronome = nullptr,
            *cmbNotation = nullptr, *cmbTablature = nullptr, *cmbTimbre = nullptr, *cmbHarmonica = nullptr;
  QLabel* pnlColor = nullptr;
  QScrollBar* sbTune = nullptr;
  QSlider* tbVolume = nullptr;
  std::array<QLabel*, 15> Image{};  // Image1 .. Image15 at Image[0] .. Image[14]
  QPushButton *btnOk = nullptr, *btnCancel = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int FColor = 0;
};

}  // namespace qh
