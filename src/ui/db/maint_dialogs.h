// Dialogs of the database window's batch-editing commands: "EditTables"
// (`TEditTables`), "Headers Edit" (`THeadersEdit`), "Match games"
// (`TFMatchPar`), the tournaments list (`TListForm`), "Number the games"
// (`TNumberGames`), "Build tree" (`TBuildTreeDialog`), and the list window that shows the lines of "Check
// database" (`TDBLogList`). Each only collects what the person chose; the
// commands live in app/db_maint.h.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/db_maint.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace veltra {

class TEditTables : public QDialog {
  Q_OBJECT

 public:
  TEditTables(TDBMaintenance& commands, TVeltraDB& db, QWidget* parent = nullptr);
  // "Load Names": both columns hold the sorted player table.
  void LoadNames();
  // "Apply": the rows whose cells differ.
  void Apply();
  QTableWidget* Grid() const { return grid_; }

 private:
  TDBMaintenance& commands_;
  TVeltraDB& db_;
  QTableWidget* grid_ = nullptr;
};

class THeadersEdit : public QDialog {
  Q_OBJECT

 public:
  THeadersEdit(const TVeltraDB& db, const std::vector<std::string>& resultTexts, QWidget* parent = nullptr);
  THeadersSet Fields() const;

 private:
  struct TextField {
    QCheckBox* set;
    QComboBox* value;
  };
  TextField white_{}, black_{}, tournament_{}, site_{}, annotator_{};
  QCheckBox *setResult_ = nullptr, *setRound_ = nullptr, *setSubround_ = nullptr, *setDate_ = nullptr;
  QComboBox* result_ = nullptr;
  QSpinBox *round_ = nullptr, *subround_ = nullptr, *year_ = nullptr, *month_ = nullptr, *day_ = nullptr;
};

class TFMatchPar : public QDialog {
  Q_OBJECT

 public:
  explicit TFMatchPar(QWidget* parent = nullptr);
  TMatchParams Params() const;

 private:
  QCheckBox *names_ = nullptr, *year_ = nullptr, *tournament_ = nullptr, *moves_ = nullptr, *position_ = nullptr,
            *fast_ = nullptr;
  QRadioButton *exact_ = nullptr, *withoutCaptures_ = nullptr, *complete_ = nullptr, *partial_ = nullptr;
};

class TListForm : public QDialog {
  Q_OBJECT

 public:
  TListForm(TDBMaintenance& commands, QWidget* parent = nullptr);
  // "Create!": counts the games of the list and shows the rows.
  void Create();
  // Shows the counted rows with the filter of the dialog.
  void Redraw();
  QTableWidget* Grid() const { return grid_; }
  QLabel* Summary() const { return summary_; }

 private:
  void save();

  TDBMaintenance& commands_;
  std::vector<TTournList> all_;
  std::vector<TTournList> rows_;
  QTableWidget* grid_ = nullptr;
  QSpinBox* moreThan_ = nullptr;
  QCheckBox* noBlanks_ = nullptr;
  QLabel* summary_ = nullptr;
};

class TNumberGames : public QDialog {
  Q_OBJECT

 public:
  explicit TNumberGames(QWidget* parent = nullptr);
  int32_t Start() const;
  TNumberField Field() const;

 private:
  QSpinBox* start_ = nullptr;
  std::vector<QRadioButton*> fields_;
};

// "Build tree": "Maximum moves", "Minimum draughts", "Clear existing statistics".
class TBuildTreeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TBuildTreeDialog(QWidget* parent = nullptr);
  TBuildTreeOptions Options() const;

 private:
  QSpinBox* maxMoves_ = nullptr;
  QSpinBox* minPieces_ = nullptr;
  QCheckBox* clear_ = nullptr;
};

class TDBLogList : public QDialog, public TDBMaintLog {
  Q_OBJECT

 public:
  explicit TDBLogList(QWidget* parent = nullptr);
  void AddLine(const std::string& line) override;
  QListWidget* Lines() const { return lines_; }

 private:
  QListWidget* lines_ = nullptr;
};

}  // namespace veltra
