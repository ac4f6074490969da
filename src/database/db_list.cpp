#include "database/db_list.h"

#include <cstdio>

#include "rules/notation.h"

namespace veltra {

TGameList GameList;

// ---- The list -------------------------------------------------------------------

void TGameList::Reset(int32_t dbSize) {
  length_ = std::max(dbSize, 0);
  if (entries_.size() < static_cast<size_t>(length_) + 1) entries_.resize(static_cast<size_t>(length_) + 100);
  for (int32_t k = 1; k <= length_; ++k) entries_[static_cast<size_t>(k)] = TDBListRec{k, false, -1};
  selected_ = 0;
}

void TGameList::Clear() {
  length_ = 0;
  selected_ = 0;
}

void TGameList::Append(int32_t num, int32_t gotomove) {
  ++length_;
  if (entries_.size() < static_cast<size_t>(length_) + 1) entries_.resize(entries_.size() * 2 + 100);
  entries_[static_cast<size_t>(length_)] = TDBListRec{num, false, gotomove};
}

void TGameList::Assign(std::vector<TDBListRec> entries) {
  entries.insert(entries.begin(), TDBListRec{});
  entries_ = std::move(entries);
  length_ = static_cast<int32_t>(entries_.size()) - 1;
  selected_ = 0;
  for (int32_t k = 1; k <= length_; ++k) selected_ += entries_[static_cast<size_t>(k)].selected ? 1 : 0;
}

std::vector<TDBListRec> TGameList::Entries() const {
  return std::vector<TDBListRec>(entries_.begin() + 1, entries_.begin() + 1 + length_);
}

void TGameList::SetSelected(int32_t i, bool on) {
  if (!Valid(i)) return;
  bool& s = entries_[static_cast<size_t>(i)].selected;
  if (s != on) selected_ += on ? 1 : -1;
  s = on;
}

void TGameList::SelectAll(bool on) {
  for (int32_t k = 1; k <= length_; ++k) entries_[static_cast<size_t>(k)].selected = on;
  selected_ = on ? length_ : 0;
}

void TGameList::SelectRange(int32_t from, int32_t to, bool on) {
  for (int32_t k = 1; k <= length_; ++k) {
    const int32_t n = entries_[static_cast<size_t>(k)].num;
    if (n >= from && n <= to) SetSelected(k, on);
  }
}

std::vector<int32_t> TGameList::SelectedOrCurrent(int32_t cur) const {
  std::vector<int32_t> out;
  if (selected_ > 0) {
    out.reserve(static_cast<size_t>(selected_));
    for (int32_t k = 1; k <= length_; ++k) {
      if (entries_[static_cast<size_t>(k)].selected) out.push_back(k);
    }
  } else if (Valid(cur)) {
    out.push_back(cur);
  }
  return out;
}

// ---- Line texts -------------------------------------------------------------------

namespace {

std::string twoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

std::string DateText(const TDateRec& d) {
  if (d.Year == 0 && d.Month == 0 && d.Day == 0) return {};
  char year[16];
  std::snprintf(year, sizeof year, "%04d", d.Year);
  std::string text = year;
  if (d.Month != 0 || d.Day != 0) text += "." + twoDigits(d.Month) + "." + twoDigits(d.Day);
  return text;
}

std::string FlagsText(uint8_t flags) {
  std::string text;
  if (flags & kHdrOtherSetup) {
    text += 'P';
  } else if (flags & kHdrFullPiecesSetup) {
    text += 'p';
  }
  if (flags & kHdrManyVariations) {
    text += 'V';
  } else if (flags & kHdrFewVariations) {
    text += 'v';
  }
  if (flags & kHdrManyComments) {
    text += 'C';
  } else if (flags & kHdrFewComments) {
    text += 'c';
  }
  return text;
}

std::string TournamentColumnText(const TVeltraDB& db, const TGameHeader& h) {
  std::string text = TournamentName(db, h.TournamentIndex);
  const std::string site = SiteName(db, h.SiteIndex);
  if (!site.empty()) text += ", " + site;
  if (h.Round != 0) {
    text += " [" + std::to_string(h.Round);
    if (h.Subround != 0) text += "." + std::to_string(h.Subround);
    text += "]";
  }
  const std::string annotator = PlayerName(db, h.AnnotatorIndex);
  if (!annotator.empty()) text += " (" + annotator + ")";
  return text;
}

TDBLine HeaderLine(const TVeltraDB& db, int32_t num, const TGameHeader& h, int resultStyle) {
  TDBLine line;
  // 1. Number.
  line.Number = std::to_string(num);
  // 2. Names.
  line.Names = PlayerName(db, h.White.NameIndex) + " - " + PlayerName(db, h.Black.NameIndex);
  // 3. Tournament column (the moves text replaces it in moves-list mode).
  line.Tournament = TournamentColumnText(db, h);
  // 4. Date.
  line.Date = DateText(h.Date);
  // 5. Result.
  line.Result = std::string(ResultText(h.Result, resultStyle));
  // 6. Length.
  line.Length = std::to_string(h.GameLength);
  // 7. Flags.
  line.Flags = FlagsText(h.Flags);
  // 8. Deleted.
  line.Deleted = (h.Flags & kHdrDeleted) != 0;
  return line;
}

std::string MovesListText(const TGame& game, int32_t gotomove) {
  constexpr size_t kMaxText = 200;
  const TGameHeader& h = game.Header;
  const int32_t last = std::min<int32_t>(h.LastMove, static_cast<int32_t>(game.Moves.size()) - 1);
  int32_t node = gotomove;
  if (node < 1 || node > last || game.Moves[static_cast<size_t>(node)].free) node = 0;
  std::vector<int32_t> first;
  FirstChildren(game, first);
  std::string text;
  int p = 1;
  if (node == 0) {
    if (!game.CommentsBef.empty()) text = game.CommentsBef[0];
    text += " ";
    node = first.empty() ? 0 : first[0];
  } else {
    // Ancestors below the root; bounded for a broken tree.
    for (int32_t a = game.Moves[static_cast<size_t>(node)].parent; a > 0 && a <= last && p <= last;
         a = game.Moves[static_cast<size_t>(a)].parent) {
      ++p;
    }
  }
  const int blackFirst = h.FirstMove == black ? 1 : 0;
  const TypeOfGame t = h.TypeOfGame;
  for (bool firstMove = true; node > 0 && text.size() < kMaxText; firstMove = false, ++p) {
    const int a = p + blackFirst + h.NumerationFrom;
    const int number = (a + 1) / 2;
    if (a % 2 == 1) {
      text += std::to_string(number) + ".";
    } else if (firstMove) {
      text += std::to_string(number) + "...";
    }
    text += MoveDisplayText(game.Moves[static_cast<size_t>(node)], t) + " ";
    node = static_cast<size_t>(node) < first.size() ? first[static_cast<size_t>(node)] : 0;
  }
  return text;
}

std::string DatabaseCaption(const TVeltraDB& db, const TGameList& list, const std::string& databaseText,
                            const std::string& foundText, const std::string* shownName) {
  if (!db.DBOpened) return {};
  std::string text = " " + databaseText + " " + (shownName ? *shownName : db.DBNameIdx) + " (";
  if (list.Length() != db.DBSize) text += foundText;
  if (list.SelectedCount() > 0) text += std::to_string(list.SelectedCount()) + "/";
  return text + std::to_string(list.Length()) + ")";
}

bool DatabaseWritable(TVeltraDB& db) {
  if (!db.DBOpened) {
    db.LastError = DBSettings.DatabaseNotOpenedText;
    return false;
  }
  if (db.ReadOnly || db.DBType != kDBFormatCurrent) {
    db.LastError = "the database is read only: " + db.DBNameIdx;
    return false;
  }
  return true;
}

bool FlipDeletionMark(TVeltraDB& db, int32_t n, uint8_t& flags) {
  if (!DatabaseWritable(db)) return false;
  LockDatabase(db);
  ApplyJournal(db);
  TGameHeader h;
  bool ok = n >= 1 && n <= IndexRecordCount(db) && ReadListHeader(n, h, db);
  if (!ok) {
    db.LastError = "no game " + std::to_string(n) + " in " + db.DBNameIdx;
  } else {
    h.Flags ^= kHdrDeleted;
    ok = ReplaceRecord(db, n, h);
    if (ok) {
      flags = h.Flags;
    } else {
      db.LastError = "cannot write " + db.DBNameIdx;
    }
  }
  UnlockDatabase(db);
  return ok;
}

bool ToggleDeletionMarks(TVeltraDB& db, const TGameList& list, int32_t cur, int32_t* changed) {
  if (changed) *changed = 0;
  const std::vector<int32_t> entries = list.SelectedOrCurrent(cur);
  if (entries.empty()) return true;
  TGameHeader h;
  if (!ReadListHeader(list[entries.front()].num, h, db)) {
    db.LastError = "cannot read " + db.DBNameIdx;
    return false;
  }
  const bool mark = list.SelectedCount() == 0 || !(h.Flags & kHdrDeleted);
  uint8_t flags = 0;
  for (int32_t e : entries) {
    if (!ReadListHeader(list[e].num, h, db)) {
      db.LastError = "cannot read " + db.DBNameIdx;
      return false;
    }
    const bool marked = (h.Flags & kHdrDeleted) != 0;
    if (list.SelectedCount() > 0 && marked == mark) continue;
    if (!FlipDeletionMark(db, list[e].num, flags)) return false;
    if (changed) ++*changed;
  }
  return true;
}

// ---- The panel ---------------------------------------------------------------------

void TDBListView::SetParams(int panelHeight, int textHeight, int32_t listLength) {
  ListSize = std::clamp((panelHeight - 17) / std::max(textHeight + 2, 1), 0, kMaxListLines);
  if (ListSize >= listLength) {
    ScrollEnabled = false;
    ListSize = std::max(listLength, 0);
    Position = 0;
  } else if (ListSize > 0) {
    PageSize = ListSize + 1;
    Maximum = listLength;
    LargeChange = ListSize;
    ScrollEnabled = true;
    Position = std::clamp(Position, 0, MaxPosition());
  } else {
    ScrollEnabled = false;
    Position = 0;
  }
}

void TDBListView::ReadGames(TVeltraDB& db, const TGameList& list, int resultStyle) {
  ShowFrom = ScrollEnabled ? std::clamp(Position, 0, std::max(Maximum - ListSize, 0)) : 0;
  if (!db.DBOpened) return;
  int i = 1;
  for (; i <= ListSize && i <= kMaxListLines; ++i) {
    TDBLine& line = Lines[static_cast<size_t>(i - 1)];
    const int32_t e = ShowFrom + i;
    line = TDBLine{};
    if (!list.Valid(e)) continue;
    const TDBListRec& rec = list[e];
    TGameHeader h;
    if (!ReadListHeader(rec.num, h, db)) {
      line.Number = std::to_string(rec.num);
      continue;
    }
    line = HeaderLine(db, rec.num, h, resultStyle);
    if (MovesList) line.Tournament = ReadGame(db, rec.num, false, GM) ? MovesListText(GM, rec.gotomove) : std::string();
  }
  for (; i <= kMaxListLines; ++i) Lines[static_cast<size_t>(i - 1)] = TDBLine{};
}

int32_t TDBListView::GetLine(int y, int textHeight) const {
  if (y < kListTop) return 0;
  const int line = (y - kListTop) / std::max(textHeight + 2, 1);
  return ScrollEnabled ? ShowFrom + line + 1 : line + 1;
}

void TDBListView::SetColumnWidths(const std::array<int, kListColumns>& widths) {
  ColumnStart[0] = 0;
  for (int k = 1; k <= kListColumns; ++k) ColumnStart[static_cast<size_t>(k)] = ColumnStart[static_cast<size_t>(k - 1)] + widths[static_cast<size_t>(k - 1)];
}

void TDBListView::SetPosition(int32_t position) {
  Position = std::clamp(position, 0, MaxPosition());
  ShowFrom = ScrollEnabled ? Position : 0;
}

void TDBListView::Wheel(int notches) {
  SetPosition(Position + notches * (PageSize - 1));
}

void TDBListView::Navigate(TListKey key, int32_t& cur, int32_t listLength) {
  if (listLength < 1) return;
  const int32_t step = ScrollEnabled ? PageSize - 1 : std::max(ListSize, 1);
  cur = std::clamp(cur, 1, listLength);
  switch (key) {
    case TListKey::Up:
      cur = std::max(cur - 1, 1);
      if (cur <= Position) SetPosition(cur - 1);
      break;
    case TListKey::Down:
      cur = std::min(cur + 1, listLength);
      if (cur > Position + ListSize) SetPosition(cur - ListSize);
      break;
    case TListKey::PageUp:
      cur = std::max(cur - step, 1);
      SetPosition(Position - step);
      break;
    case TListKey::PageDown:
      cur = std::min(cur + step, listLength);
      SetPosition(Position + step);
      break;
    case TListKey::Home:
      cur = 1;
      SetPosition(0);
      break;
    case TListKey::End:
      cur = listLength;
      SetPosition(MaxPosition());
      break;
  }
}

void TDBListView::ScrollTo(int32_t k, int32_t& cur, int32_t listLength) {
  if (k < 1 || k > listLength) return;
  cur = k;
  SetPosition(k - ListSize);
}

bool TDBListView::Press(int32_t index, TListButton button, int64_t nowCs, TGameList& list, int32_t& cur) {
  const bool again = button == TListButton::Left && list.Valid(index) && index == cur &&
                     nowCs - lastPressCs_ <= kDoubleClickCs && nowCs >= lastPressCs_;
  lastPressCs_ = nowCs;
  if (button == TListButton::Right) list.ToggleSelected(index);
  if (list.Valid(index)) cur = index;
  return again;
}

}  // namespace veltra
