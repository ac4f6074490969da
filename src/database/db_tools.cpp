#include "database/db_tools.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <unordered_map>

#include "database/db_format.h"
#include "database/db_maint.h"
#include "database/db_search.h"
#include "rules/movegen.h"
#include "game/work_file.h"

namespace veltra {

namespace {

constexpr int kProgressStep = 100;

// A header with its names as stored (the tournament unmasked).
bool readStoredHeader(TVeltraDB& db, int32_t n, TQuickGameHeader& qh) {
  if (!ReadHeader(n, qh, db)) return false;
  const int32_t t = qh.Header.TournamentIndex;
  if (t >= 0 && t < db.DBTourn.Count()) qh.Tournament = db.DBTourn[t];
  return true;
}

// Runs `step` on each game number with the progress window; stops on a
// failure or a cancel.
template <typename Step>
TBatchResult eachGame(const std::vector<int32_t>& numbers, TProgress& progress, const std::string& caption,
                      Step step) {
  TBatchResult r;
  progress.Open(caption, "Working...", static_cast<int64_t>(numbers.size()));
  int64_t done = 0;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (!step(numbers[i], static_cast<int32_t>(i), r.error)) {
      r.ok = false;
      break;
    }
    ++r.games;
    if (++done % kProgressStep == 0) {
      progress.Update(done);
      if (progress.Cancelled()) {
        r.cancelled = true;
        break;
      }
    }
  }
  progress.Close();
  return r;
}

bool saveTables(TVeltraDB& db) {
  db.DBChanged = true;
  const bool ok = SaveDBNames(db);
  UnlockDatabase(db);
  return ok;
}

}  // namespace

std::vector<int32_t> SelectedGameNumbers(const TGameList& list, int32_t cur) {
  std::vector<int32_t> numbers;
  for (int32_t e : list.SelectedOrCurrent(cur)) numbers.push_back(list[e].num);
  return numbers;
}

// ---- Tables -----------------------------------------------------------------------------

std::vector<std::string> SortedPlayerNames(const TVeltraDB& db) {
  std::vector<std::string> names = db.DBNames.Entries();
  std::sort(names.begin(), names.end());
  return names;
}

bool EditPlayerTable(TVeltraDB& db, const std::vector<std::pair<std::string, std::string>>& rows, int32_t* renamed) {
  if (renamed) *renamed = 0;
  if (!DatabaseWritable(db)) return false;
  LockDatabase(db);
  SyncDBNames(db);
  std::unordered_map<std::string, std::string> change;
  for (const auto& [from, to] : rows) {
    if (from != to) change.emplace(from, StorableName(to));
  }
  for (int32_t i = 0; i < db.DBNames.Count(); ++i) {
    const auto it = change.find(db.DBNames[i]);
    if (it == change.end()) continue;
    db.DBNames.Set(i, it->second);
    if (renamed) ++*renamed;
  }
  return saveTables(db);
}

std::string TransliterateText(const std::string& text) {
  static const char* const kUpper[32] = {"A", "B", "V", "G", "D",  "E",   "Zh", "Z", "I",  "Y", "K",
                                         "L", "M", "N", "O", "P",  "R",   "S",  "T", "U",  "F", "H",
                                         "Ts", "Ch", "Sh", "Sch", "'", "Y", "'", "E", "Yu", "Ya"};
  static const char* const kLower[32] = {"a", "b", "v", "g", "d",  "e",   "zh", "z", "i",  "y", "k",
                                         "l", "m", "n", "o", "p",  "r",   "s",  "t", "u",  "f", "h",
                                         "ts", "ch", "sh", "sch", "'", "y", "'", "e", "yu", "ya"};
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    if (b == 168) {
      out += "Yo";
    } else if (b == 184) {
      out += "yo";
    } else if (b >= 192 && b <= 223) {
      out += kUpper[b - 192];
    } else if (b >= 224) {
      out += kLower[b - 224];
    } else {
      out += ch;
    }
  }
  return out;
}

bool TransliterateNames(TVeltraDB& db) {
  if (!DatabaseWritable(db)) return false;
  LockDatabase(db);
  SyncDBNames(db);
  for (TNameTable* table : {&db.DBNames, &db.DBTourn, &db.DBSites}) {
    for (int32_t i = 0; i < table->Count(); ++i) {
      std::string latin = TransliterateText((*table)[i]);
      if (latin != (*table)[i]) table->Set(i, StorableName(latin));
    }
  }
  return saveTables(db);
}

// ---- Editing games -------------------------------------------------------------------------

TBatchResult EditGames(TVeltraDB& db, const std::vector<int32_t>& numbers, TGameEdit edit, TProgress& progress) {
  if (!DatabaseWritable(db)) return {false, false, 0, db.LastError};
  TGame game;
  return eachGame(numbers, progress, edit == TGameEdit::RemoveComments ? "Remove comments" : "Remove variations",
                  [&](int32_t n, int32_t, std::string& error) {
                    if (!ReadStoredGame(db, n, game, error)) return false;
                    if (edit == TGameEdit::RemoveComments) {
                      ClearComments(game, true);
                    } else {
                      DeleteVariations(game);
                    }
                    if (WriteGame(game, n, db, false)) return true;
                    error = db.LastError;
                    return false;
                  });
}

TBatchResult NumberGames(TVeltraDB& db, const std::vector<int32_t>& numbers, TNumberField field, int32_t start,
                         TProgress& progress) {
  if (!DatabaseWritable(db)) return {false, false, 0, db.LastError};
  TQuickGameHeader qh;
  TBatchResult r = eachGame(numbers, progress, "Number the games", [&](int32_t n, int32_t i, std::string& error) {
    if (!readStoredHeader(db, n, qh)) {
      error = db.LastError;
      return false;
    }
    const int32_t v = start + i;
    const std::string text = std::to_string(v);
    switch (field) {
      case TNumberField::White: qh.WhiteName = text; break;
      case TNumberField::Black: qh.BlackName = text; break;
      case TNumberField::Annotator: qh.AnnotatorName = text; break;
      case TNumberField::Site: qh.Site = text; break;
      case TNumberField::Tournament: qh.Tournament = text; break;
      case TNumberField::Round: qh.Header.Round = v; break;
      case TNumberField::Subround: qh.Header.Subround = v; break;
    }
    if (WriteHeader(n, qh, db, false)) return true;
    error = db.LastError;
    return false;
  });
  db.DBChanged = true;
  if (!SaveDBNames(db) && r.ok) {
    r.ok = false;
    r.error = db.LastError;
  }
  return r;
}

std::string ExpandPlaceholders(std::string text, int32_t gameNo, int32_t listPos, int32_t count) {
  const std::pair<const char*, int32_t> marks[] = {{"[#]", gameNo}, {"[@]", listPos}, {"[$]", count}};
  for (const auto& [mark, value] : marks) {
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 3, std::to_string(value));
  }
  return text;
}

TBatchResult SetHeaders(TVeltraDB& db, const TGameList& list, const std::vector<int32_t>& entries,
                        const THeadersSet& set, TProgress& progress) {
  if (!DatabaseWritable(db)) return {false, false, 0, db.LastError};
  std::vector<int32_t> numbers;
  for (int32_t e : entries) numbers.push_back(list.Valid(e) ? list[e].num : 0);
  TQuickGameHeader qh;
  TBatchResult r = eachGame(numbers, progress, "Headers Edit", [&](int32_t n, int32_t i, std::string& error) {
    if (!readStoredHeader(db, n, qh)) {
      error = db.LastError;
      return false;
    }
    const int32_t c = i + 1;
    auto text = [&](const std::string& t) { return ExpandPlaceholders(t, n, entries[static_cast<size_t>(i)], c); };
    if (set.setWhite) qh.WhiteName = text(set.white);
    if (set.setBlack) qh.BlackName = text(set.black);
    if (set.setTournament) qh.Tournament = text(set.tournament);
    if (set.setSite) qh.Site = text(set.site);
    if (set.setAnnotator) qh.AnnotatorName = text(set.annotator);
    if (set.setResult) qh.Header.Result = set.result;
    if (set.setRound) qh.Header.Round = set.round;
    if (set.setSubround) qh.Header.Subround = set.subround;
    if (set.setDate) qh.Header.Date = {set.day, set.month, set.year};
    if (WriteHeader(n, qh, db, false)) return true;
    error = db.LastError;
    return false;
  });
  if (!SaveDBNames(db) && r.ok) {
    r.ok = false;
    r.error = db.LastError;
  }
  return r;
}

// ---- Match games ---------------------------------------------------------------------------

namespace {

// `TDoubRec` kept small: the fields compared for equality (start position,
// names, tournament with round and sub-round, year) as one interned key,
// and the moves text in a shared arena.
struct TDoubRec {
  int32_t num = 0;
  uint32_t key = 0;
  uint64_t gameAt = 0;
  uint32_t gameLength = 0;
  bool checked = false;
};

class TMatcher {
 public:
  TMatcher(const TMatchParams& p) : p_(p) {}

  std::string_view game(const TDoubRec& r) const { return std::string_view(arena_).substr(r.gameAt, r.gameLength); }

  // The moves texts match (step 4).
  bool gamesMatch(const TDoubRec& a, const TDoubRec& b) const {
    if (!p_.moves) return true;
    const std::string_view x = game(a), y = game(b);
    if (!p_.partialLength) return x == y;
    const size_t m = std::min(x.size(), y.size());
    return m != 0 && x.substr(0, m) == y.substr(0, m);
  }
  bool match(const TDoubRec& a, const TDoubRec& b) const { return a.key == b.key && gamesMatch(a, b); }

  // 1. A record per game.
  bool load(TVeltraDB& db, TProgress& progress, std::string& error) {
    const int32_t size = db.DBSize;
    recs_.reserve(static_cast<size_t>(size));
    const int64_t movesSize = db.DBMain.Size();
    TGame g;
    std::vector<uint8_t> buffer;
    std::vector<int32_t> first;
    std::string key;
    for (int32_t n = 1; n <= size; ++n) {
      if (n % 1000 == 0) {
        progress.Update(n);
        if (progress.Cancelled()) return false;
      }
      TGameHeader h;
      if (!ReadListHeader(n, h, db)) {
        error = "cannot read " + db.DBNameIdx;
        return false;
      }
      TDoubRec r;
      r.num = n;
      r.gameAt = arena_.size();
      const bool needBlock = p_.moves || p_.initialPosition;
      const bool read = needBlock && dbsearch::ReadGameForSearch(db, n, h, g, buffer, movesSize);
      key.clear();
      if (p_.initialPosition) {
        key += read ? '1' : '0';  // an unreadable game matches only unreadable ones
        if (read) key.append(reinterpret_cast<const char*>(g.StartBoard.data()), g.StartBoard.size());
      }
      if (p_.moves && read) {
        // The main line's moves: the origin and landing squares of each.
        FirstChildren(g, first);
        for (int32_t node = first[0]; node > 0; node = first[static_cast<size_t>(node)]) {
          const TMove& m = g.Moves[static_cast<size_t>(node)];
          if (p_.withoutCaptures && m.lt != 0) continue;
          arena_ += static_cast<char>(m.mv[0]);
          if (m.lt == 0) {
            arena_ += static_cast<char>(m.mv[1]);
          } else {
            for (int i = 1; i <= m.lt && i <= kMaxCaptured; ++i) arena_ += static_cast<char>(m.mv[static_cast<size_t>(2 * i)]);
          }
          arena_ += '\xff';  // the moves of a text apart
        }
      }
      r.gameLength = static_cast<uint32_t>(arena_.size() - r.gameAt);
      auto field = [&key](const std::string& text) {
        key += std::to_string(text.size()) + ':' + text;
      };
      if (p_.names) {
        field(PlayerName(db, h.White.NameIndex));
        field(PlayerName(db, h.Black.NameIndex));
      }
      if (p_.tournament) field(TournamentName(db, h.TournamentIndex) + std::to_string(h.Round) + std::to_string(h.Subround));
      if (p_.year) field(std::to_string(h.Date.Year));
      r.key = keys_.try_emplace(key, static_cast<uint32_t>(keys_.size())).first->second;
      recs_.push_back(r);
    }
    return true;
  }

  // 2. Sorted by the moves text (then by key and number: equal texts and keys together).
  void sort() {
    std::sort(recs_.begin(), recs_.end(), [this](const TDoubRec& a, const TDoubRec& b) {
      const int c = game(a).compare(game(b));
      if (c != 0) return c < 0;
      return a.key != b.key ? a.key < b.key : a.num < b.num;
    });
  }

  // 6. Grouping records [from, to).
  template <typename Found>
  bool group(size_t from, size_t to, TProgress& progress, Found found) {
    for (size_t x = from; x < to; ++x) {
      if (recs_[x].checked) continue;
      if (x % kProgressStep == 0) {
        progress.Update(static_cast<int64_t>(x));
        if (progress.Cancelled()) return false;
      }
      for (size_t y = x + 1; y < to; ++y) {
        if (recs_[y].checked || !match(recs_[x], recs_[y])) continue;
        if (!found(recs_[x], recs_[y])) return false;
      }
    }
    return true;
  }

  std::vector<TDoubRec>& recs() { return recs_; }

 private:
  const TMatchParams& p_;
  std::vector<TDoubRec> recs_;
  std::string arena_;
  std::unordered_map<std::string, uint32_t> keys_;
};

}  // namespace

TMatchResult MatchGames(TVeltraDB& db, const TMatchParams& params, TGameList& list, TProgress& progress) {
  TMatchResult r;
  if (!DatabaseWritable(db)) {
    r.ok = false;
    r.error = db.LastError;
    return r;
  }
  SyncDBNames(db);
  db.DBSize = IndexRecordCount(db);
  TMatcher matcher(params);
  // 1. Loading.
  progress.Open("Match Games", "Loading...", db.DBSize);
  if (!matcher.load(db, progress, r.error)) {
    progress.Close();
    r.ok = r.error.empty();
    r.cancelled = r.error.empty();
    return r;
  }
  // 2. Sorting.
  progress.SetText("Preparing, please wait...");
  if (params.fast) matcher.sort();
  // 3. The list empties.
  list.Clear();
  progress.Close();
  progress.Open("Match Games", "Matching...", db.DBSize);
  // 6. A match: the first game once, the copy marked deleted.
  auto found = [&](TDoubRec& x, TDoubRec& y) {
    if (!x.checked) {
      list.Append(x.num, -1);
      ++r.groups;
    }
    x.checked = y.checked = true;
    list.Append(y.num, -1);
    ++r.copies;
    const bool ok = SetDeletionMark(db, y.num);
    if (!ok) r.error = db.LastError;
    return ok;
  };
  std::vector<TDoubRec>& recs = matcher.recs();
  bool going = true;
  LockDatabase(db);  // once for all the marks
  if (!params.fast) {
    // 5. All records against all.
    going = matcher.group(0, recs.size(), progress, found);
  } else if (!params.partialLength) {
    // 5. Runs of equal texts; sorted by key within, so each group lies together.
    for (size_t i = 0; i < recs.size() && going;) {
      size_t j = i + 1;
      while (j < recs.size() && matcher.match(recs[i], recs[j])) {
        going = found(recs[i], recs[j]);
        if (!going) break;
        ++j;
      }
      if (i / kProgressStep != j / kProgressStep) {
        progress.Update(static_cast<int64_t>(j));
        if (progress.Cancelled()) going = false;
      }
      i = j;
    }
  } else {
    // 5. Runs of texts that match the run's first; all against all within.
    for (size_t i = 0; i < recs.size() && going;) {
      size_t j = i + 1;
      while (j < recs.size() && matcher.gamesMatch(recs[i], recs[j])) ++j;
      going = matcher.group(i, j, progress, found);
      i = j;
    }
  }
  UnlockDatabase(db);
  if (!going) {
    r.ok = r.error.empty();
    r.cancelled = r.error.empty();
  }
  progress.Close();
  db.DBCurPos = 1;
  return r;
}

// ---- Tournaments list ------------------------------------------------------------------------

bool CountTournaments(TVeltraDB& db, const TGameList& list, std::vector<TTournList>& out) {
  out.clear();
  std::unordered_map<std::string, size_t> seen;
  TQuickGameHeader qh;
  for (int32_t e = 1; e <= list.Length(); ++e) {
    if (!ReadHeader(list[e].num, qh, db)) return false;
    const int32_t year = qh.Header.Date.Year;
    const std::string key = std::to_string(qh.Tournament.size()) + ':' + qh.Tournament + std::to_string(qh.Site.size()) +
                            ':' + qh.Site + ':' + std::to_string(year);
    const auto [it, added] = seen.try_emplace(key, out.size());
    if (added) out.push_back({qh.Tournament, qh.Site, year, 0});
    ++out[it->second].count;
  }
  return true;
}

std::vector<TTournList> TournamentRows(const std::vector<TTournList>& all, int32_t moreThan, bool noBlanks) {
  std::vector<TTournList> rows;
  for (const TTournList& t : all) {
    if (t.count > moreThan && !(noBlanks && t.name.empty())) rows.push_back(t);
  }
  return rows;
}

std::string TournamentSummary(const std::vector<TTournList>& rows, const std::string& tournamentsText,
                              const std::string& gamesText) {
  int64_t games = 0;
  for (const TTournList& t : rows) games += t.count;
  return tournamentsText + "=" + std::to_string(rows.size()) + ", " + gamesText + "=" + std::to_string(games);
}

std::string TournamentListPath(const std::string& chosen) {
  std::filesystem::path path(chosen);
  path.replace_extension(".txt");
  return path.string();
}

bool SaveTournamentList(const std::string& chosen, const std::vector<TTournList>& rows, std::string& error) {
  const std::string path = TournamentListPath(chosen);
  const std::string temp = path + ".tmp";
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TTournList& t = rows[i];
    text += std::to_string(i + 1) + "," + t.name + "," + t.site + "," + std::to_string(t.year) + "," +
            std::to_string(t.count) + "\r\n";
  }
  std::FILE* out = CreateWorkStream(temp);
  bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (out) ok = std::fclose(out) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    std::remove(temp.c_str());
  }
  return ok;
}

// ---- Append ------------------------------------------------------------------------------------

namespace {

// The squares of a position that a comparison looks at.
bool samePosition(const TBrd& a, const TBrd& b, int squares) {
  return std::equal(a.begin(), a.begin() + squares, b.begin());
}

// Position after node `node` of the game (the start position for 0).
TBoard positionAt(const TGame& game, int32_t node) {
  std::vector<int32_t> path;
  const int32_t last = static_cast<int32_t>(game.Moves.size()) - 1;
  for (int32_t k = node; k > 0 && k <= last && path.size() <= static_cast<size_t>(last); k = game.Moves[static_cast<size_t>(k)].parent) {
    path.push_back(k);
  }
  TBoard board = GameStartBoard(game);
  for (auto it = path.rbegin(); it != path.rend(); ++it) MakeMove(game.Moves[static_cast<size_t>(*it)], board, game.Header.TypeOfGame);
  return board;
}

}  // namespace

bool AppendGame(TGame& target, const TGame& other, int resultStyle) {
  const TypeOfGame t = target.Header.TypeOfGame;
  if (other.Header.TypeOfGame != t || !IsValidVariant(t)) return false;
  const int squares = VariantRules[t].SquareCount;
  // 1. Where the appended game starts in the target's tree.
  const int32_t showFrom = std::clamp<int32_t>(other.Header.ShowFrom, 0, std::max(other.Header.LastMove, 0));
  const TBoard wanted = positionAt(other, showFrom);
  const auto kids = ChildLists(target);
  int32_t at = -1;
  bool reversed = false;
  struct Step {
    int32_t node;
    TBoard board;
  };
  std::vector<Step> todo{{0, GameStartBoard(target)}};
  while (!todo.empty()) {
    const Step s = todo.back();
    todo.pop_back();
    TBrd turned = s.board.b;
    TurnBoard(turned, t);
    if (samePosition(s.board.b, wanted.b, squares) || samePosition(turned, wanted.b, squares)) {
      at = s.node;
      reversed = !samePosition(s.board.b, wanted.b, squares);
      continue;
    }
    const auto& children = kids[static_cast<size_t>(s.node)];
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      Step next{*it, s.board};
      MakeMove(target.Moves[static_cast<size_t>(*it)], next.board, t);
      todo.push_back(next);
    }
  }
  if (at < 0) return false;
  // 2. The appended game's main line from its ShowFrom move.
  std::vector<int32_t> first;
  FirstChildren(other, first);
  int32_t parent = at;
  for (int32_t node = first[static_cast<size_t>(showFrom)]; node > 0; node = first[static_cast<size_t>(node)]) {
    TMove m = other.Moves[static_cast<size_t>(node)];
    if (reversed) TurnMove(m, t);
    const int32_t added = AddMove(target, m, parent);
    if (added == 0) break;  // the tree is full
    parent = added;
  }
  // 3. Who played it, after the last move.
  std::string note = std::string(ResultText(other.Header.Result, resultStyle)) + " " + other.WhiteName + " - " +
                     other.BlackName;
  if (!other.Tournament.empty()) note += ", " + other.Tournament;
  if (other.Header.Date.Year != 0) note += ", " + std::to_string(other.Header.Date.Year);
  if (reversed) note += " [Reversed]";
  if (static_cast<size_t>(parent) >= target.CommentsAft.size()) target.CommentsAft.resize(static_cast<size_t>(parent) + 1);
  target.CommentsAft[static_cast<size_t>(parent)] += note;
  target.Modified = true;
  return true;
}

}  // namespace veltra
