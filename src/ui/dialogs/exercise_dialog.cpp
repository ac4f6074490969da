#include "ui/dialogs/exercise_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_convert.h"
#include "rules/notation.h"
#include "ui/board_widget.h"
#include "ui/game_panel.h"

namespace veltra {
namespace {

std::string lineText(const std::vector<TMove>& line, TypeOfGame t) {
  std::string s;
  for (const TMove& m : line) s += (s.empty() ? "" : " ") + MoveToText(m, t, kNotationFull, "x");
  return s;
}

}  // namespace

TExerciseDialog::TExerciseDialog(std::vector<TGame> exercises, const TBoardLook& look, const TPiecePictures& pieces,
                                 QWidget* parent)
    : QDialog(parent), trainer_(std::move(exercises)) {
  setObjectName(QStringLiteral("exerciseDialog"));
  auto* layout = new QVBoxLayout(this);
  source_ = new QLabel;
  source_->setWordWrap(true);
  task_ = new QLabel;
  QFont bold = task_->font();
  bold.setBold(true);
  task_->setFont(bold);
  board_ = new TBoardWidget;
  board_->SetBoardSize(440);
  board_->SetLook(look);
  board_->Pieces() = pieces;
  answer_ = new QLabel;
  answer_->setWordWrap(true);
  answer_->setMinimumHeight(40);
  score_ = new QLabel;
  solution_ = new QPushButton;
  next_ = new QPushButton;
  close_ = new QPushButton;
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(solution_);
  buttons->addWidget(next_);
  buttons->addStretch();
  buttons->addWidget(close_);
  layout->addWidget(source_);
  layout->addWidget(task_);
  layout->addWidget(board_, 0, Qt::AlignHCenter);
  layout->addWidget(answer_);
  layout->addWidget(score_);
  layout->addLayout(buttons);
  connect(board_, &TBoardWidget::squarePressed, this, [this](int square, int button) {
    if (button == kButtonLeft) Press(square);
  });
  connect(solution_, &QPushButton::clicked, this, [this] { ShowSolution(); });
  connect(next_, &QPushButton::clicked, this, [this] { Next(); });
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  Recaption();
  showPosition();
}

void TExerciseDialog::Recaption() {
  setWindowTitle(LangQ(331));
  solution_->setText(LangQ(334));
  next_->setText(LangQ(335));
  close_->setText(LangQ(225));
  showTask();
  showScore();
  if (answerShown_ != TExerciseTrainer::TAnswer::NoExercise) answer_->setText(answerText(answerShown_));
}

void TExerciseDialog::drawBoard(const std::vector<TBoardArrow>& arrows) {
  TBoardScene scene;
  scene.Variant = trainer_.Variant();
  scene.Cells = trainer_.Board().b;
  scene.SideZeroBlack = SideZeroDrawnBlack(scene.Variant, false);
  // The solver's side at the bottom.
  scene.Reversed = trainer_.Current() >= 0 &&
                   (trainer_.Exercise(trainer_.Current()).Header.FirstMove & 1) != (scene.SideZeroBlack ? 1 : 0);
  scene.Highlight = pressed_;
  scene.Arrows = arrows;
  board_->SetScene(scene);
}

void TExerciseDialog::showPosition() {
  ring_.Clear();
  pressed_.clear();
  answer_->clear();
  answer_->setStyleSheet(QString());
  answerShown_ = TExerciseTrainer::TAnswer::NoExercise;
  showTask();
  solution_->setEnabled(!trainer_.Done());
  next_->setEnabled(!trainer_.Done());
  drawBoard();
  showScore();
}

void TExerciseDialog::showTask() {
  if (trainer_.Done()) {
    source_->setText(LangQ(336));
    task_->clear();
    return;
  }
  const TGame& e = trainer_.Exercise(trainer_.Current());
  QString source = ToQt(ExerciseSourceLine(e.CommentsAft.empty() ? std::string() : e.CommentsAft[0]));
  if (!e.WhiteName.empty() || !e.BlackName.empty()) source += QStringLiteral(" (%1 - %2)").arg(ToQt(e.WhiteName), ToQt(e.BlackName));
  source_->setText(source);
  // The side's name as the variant gives it: in English and Pool side 0 is Black.
  const bool zeroBlack = SideZeroDrawnBlack(trainer_.Variant(), false);
  const bool whiteMoves = (trainer_.SideToMove() == white) != zeroBlack;
  task_->setText(LangQ(whiteMoves ? 337 : 338));
}

void TExerciseDialog::showScore() {
  score_->setText(LangQ(339)
                      .arg(trainer_.FirstTry())
                      .arg(trainer_.Attempted())
                      .arg(trainer_.Solved())
                      .arg(trainer_.Done() ? 0 : trainer_.Count() - trainer_.Solved()));
}

void TExerciseDialog::Press(int square) {
  if (trainer_.Done() || trainer_.Finished()) return;
  TMoveList list;
  const int count = LegalMoves(trainer_.Board(), trainer_.SideToMove(), trainer_.Variant(), list);
  ring_.Push(static_cast<uint8_t>(square));
  pressed_.push_back(square);
  const int k = ResolveClickRing(ring_, list, count);
  if (k < 0) {
    drawBoard();
    return;
  }
  const TMove move = list[k];
  ring_.Clear();
  pressed_.clear();
  showAnswer(trainer_.Play(move));
}

QString TExerciseDialog::answerStyle(const QColor& colour, bool bold) const {
  const QColor shown = ReadableTextColor(colour, palette().color(QPalette::Window));
  return QStringLiteral("color: %1;%2").arg(shown.name(), bold ? QStringLiteral(" font-weight: bold;") : QString());
}

void TExerciseDialog::showAnswer(TExerciseTrainer::TAnswer answer) {
  answerShown_ = answer;
  answer_->setText(answerText(answer));
  switch (answer) {
    case TExerciseTrainer::TAnswer::Right:
      answer_->setStyleSheet(answerStyle(QColor(0x1A, 0x7F, 0x37), false));
      drawBoard();
      break;
    case TExerciseTrainer::TAnswer::Solved:
      answer_->setStyleSheet(answerStyle(QColor(0x1A, 0x7F, 0x37), true));
      drawBoard();
      break;
    case TExerciseTrainer::TAnswer::Wrong: {
      answer_->setStyleSheet(answerStyle(QColor(0xC6, 0x28, 0x28), true));
      // The solution's next move as an arrow on the position.
      const std::vector<TMove> solution = trainer_.Solution();
      std::vector<TBoardArrow> arrows;
      if (trainer_.Played().size() < solution.size()) {
        arrows.push_back({TArrowKind::Best, ArrowSquares(solution[trainer_.Played().size()])});
      }
      drawBoard(arrows);
      break;
    }
    case TExerciseTrainer::TAnswer::NoExercise: break;
  }
  solution_->setEnabled(!trainer_.Finished());
  showScore();
}

QString TExerciseDialog::answerText(TExerciseTrainer::TAnswer answer) const {
  const TypeOfGame t = trainer_.Variant();
  switch (answer) {
    case TExerciseTrainer::TAnswer::Right:
      return LangQ(340).arg(ToQt(MoveToText(trainer_.Played().back(), t, kNotationFull, "x")));
    case TExerciseTrainer::TAnswer::Solved: return LangQ(341).arg(ToQt(lineText(trainer_.Solution(), t)));
    case TExerciseTrainer::TAnswer::Wrong: return LangQ(342).arg(ToQt(lineText(trainer_.Solution(), t)));
    case TExerciseTrainer::TAnswer::NoExercise: break;
  }
  return {};
}

void TExerciseDialog::ShowSolution() {
  if (trainer_.Done() || trainer_.Finished()) return;
  trainer_.GiveUp();
  showAnswer(TExerciseTrainer::TAnswer::Wrong);
}

void TExerciseDialog::Next() {
  trainer_.Next();
  showPosition();
}

}  // namespace veltra
