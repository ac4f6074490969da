// The Select colors dialog: the colours of the dark and light squares, the
// four colours of the game panel (main line, second line, third line,
// comments), the style of the piece pictures (a folder under Pics), and a
// button that puts every colour back to its default.
#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "app/settings.h"

class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace veltra {

class TSelectColorsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TSelectColorsDialog(QWidget* parent = nullptr);

  // Takes the colours and the picture style from the settings.
  void Load(const TSettings& s);
  // Writes them back; true when the piece pictures changed.
  bool Store(TSettings& s) const;
  void Recaption();

  // The colour a button shows (0 dark, 1 light, 2..5 game panel colours).
  int Colour(int i) const { return colours_[i]; }
  void SetColour(int i, int bgr);
  QPushButton* DefaultButton() const { return defaults_; }

 private:
  void pickColour(int i);
  void showStyle();

  std::array<int, 6> colours_{};
  std::array<QPushButton*, 6> buttons_{};
  std::array<QLabel*, 6> labels_{};
  QGroupBox* panelGroup_ = nullptr;
  QLabel* styleLabel_ = nullptr;
  QComboBox* style_ = nullptr;
  QLabel* menLabel_ = nullptr;
  QLabel* kingsLabel_ = nullptr;
  std::array<QLabel*, 4> previews_{};
  QPushButton* defaults_ = nullptr;
  QDialogButtonBox* buttons2_ = nullptr;
  std::string loadedStyle_;
};

// The picture file of a slot (0 bk, 1 bs, 2 ws, 3 wk) in a style folder
// (ending in '/'): the scalable "<name>.svg" when the folder has it,
// otherwise the bitmap "<name>.bmp".
std::string StylePicture(const std::string& folder, int slot);

// The style folder of a piece picture path (".../Pics/<style>/bk.bmp"), or
// empty when the path is not in the program's Pics folder.
std::string PictureStyle(const std::string& path);

}  // namespace veltra
