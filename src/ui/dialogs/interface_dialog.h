// The "Interface" dialog: page "General" (sound, notation, capture sign,
// result style, the board's look, the game panel, the user's name, the
// language) and page "American Pool" (Pool's board and notation, "Quick
// settings:"). Every control forwards to the interface options of the
// application layer (`TInterfaceOptions`), which applies it.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "app/interface_options.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace veltra {

class TInterfaceDialog : public QDialog {
  Q_OBJECT

 public:
  TInterfaceDialog(TInterfaceOptions& options, QWidget* parent = nullptr);

  // The controls from the options (after TInterfaceOptions::Show).
  void Load();
  void Recaption();
  // The board's look changed (coordinates): the main window draws it again.
  std::function<void()> BoardLookChanged;

 private:
  QCheckBox* box(const char* name, QWidget* parent, const std::function<void(bool)>& onClick);
  QButtonGroup* radios(QGroupBox* group, const char* name, const std::vector<QString>& items,
                       const std::function<void(int)>& onClick);

  TInterfaceOptions& options_;
  QTabWidget* tabs_ = nullptr;
  QGroupBox* notationGroup_ = nullptr;
  QGroupBox* captureGroup_ = nullptr;
  QGroupBox* resultGroup_ = nullptr;
  QButtonGroup* notation_ = nullptr;
  QButtonGroup* capture_ = nullptr;
  QButtonGroup* result_ = nullptr;
  QCheckBox* sound_ = nullptr;
  QCheckBox* highlight_ = nullptr;
  QCheckBox* coords_ = nullptr;
  QCheckBox* italianTags_ = nullptr;
  QCheckBox* lastLine_ = nullptr;
  QCheckBox* autoCapture_ = nullptr;
  QCheckBox* askSave_ = nullptr;
  QCheckBox* timeout_ = nullptr;
  QCheckBox* openAfterExport_ = nullptr;
  QCheckBox* composer_ = nullptr;
  QCheckBox* motion_ = nullptr;
  QLabel* userLabel_ = nullptr;
  QLineEdit* userName_ = nullptr;
  QLabel* languageLabel_ = nullptr;
  QComboBox* language_ = nullptr;
  QCheckBox* rusAsPool_ = nullptr;
  QCheckBox* jamaican_ = nullptr;
  QCheckBox* chess_ = nullptr;
  QCheckBox* whiteBottom_ = nullptr;
  QLabel* quickLabel_ = nullptr;
  QComboBox* quick_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace veltra
