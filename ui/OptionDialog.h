// TDlgOption: the options dialog ("选项设置"). It edits the program options: score lines and
// measures per line, tempo, metronome, numbered notation, tablature band, count-in,
// demonstration voice, harmonica, score style, interface language, highlight colour, key
// signature and the master volume; the main window takes them back when the dialog is confirmed
// (TfrmMain::btnOptionClick).
#pragma once

#include <QDialog>

#include <QStringList>

#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;

namespace qh {

// The twelve tempos as the lists show them, slowest first: the tempo's name and its
// quarters per minute ("中板 (1/4 = 88)"), one item for each of BeatSpeeds.
QStringList TempoItems();

class TDlgOption : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgOption(QWidget* parent = nullptr);

  void SetNotation(int value);
  int GetNotation() const;
  // The harmonica tablature band under the score: 0 not shown, 1 shown.
  void SetTablature(int value);
  int GetTablature() const;
  // The score page's style ("乐谱样式"): TExtraOptions::ScoreStyleTraditional ("传统") or
  // ScoreStyleModern ("现代").
  void SetScoreStyle(int value);
  int GetScoreStyle() const;
  // The interface language option (TExtraOptions::interfaceLanguage: automatic, Chinese,
  // English), in effect from the next start.
  void SetLanguage(int value);
  int GetLanguage() const;
  // The count-in before a demonstration from its first measure: 0 off, 1 on.
  void SetCountIn(int value);
  int GetCountIn() const;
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
            *cmbNotation = nullptr, *cmbTablature = nullptr, *cmbTimbre = nullptr, *cmbHarmonica = nullptr,
            *cmbScoreStyle = nullptr, *cmbLanguage = nullptr, *cmbCountIn = nullptr;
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
