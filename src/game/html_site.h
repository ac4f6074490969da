// HTML export of several games: the plain page and the framed site.
//
// The plain page P.htm holds every game as the HTML writer's static
// fragment, one after the other, with their diagram pictures in P.files.
// The framed site is P.htm, a frameset of three frames: the board
// (P.files/brd.htm, 144 images, the player's buttons and the arrow keys),
// the game list (P.files/links.htm) and the game (P.files/game<k>.htm, one
// page per game with its player). The player's square pictures are read
// from the folder "pics" beside P.htm. With "Add PDN file" the games also go
// to P.files/N.pdn (N the last component of P), linked from the pages.
//
// Games are added one at a time, so an export of many games holds one game
// in memory. Every file is written beside its final name and renamed when
// complete: a failed export never leaves a half-written page that looks
// whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/html_writer.h"

namespace veltra {

class THtmlSite {
 public:
  // Starts an export to the page path P (without extension); makes the
  // folder P.files. False with Error() when it cannot be made.
  THtmlSite(const std::string& pagePath, const THtmlexportparams& params, const THtmlStyle& style);
  ~THtmlSite();
  THtmlSite(const THtmlSite&) = delete;
  THtmlSite& operator=(const THtmlSite&) = delete;

  bool Begin();
  // Adds a game; `listed` false writes the game without a link in the game
  // list (the export of the current game alone).
  bool AddGame(const TGame& game, bool listed = true);
  // Writes the pages that depend on every game; false when a file could not
  // be written.
  bool End();

  const std::string& Error() const { return error_; }
  // Number of games added.
  int Games() const { return games_; }
  // Side in pixels of one of the 144 images of the board frame, after End().
  int PlayerCellSize() const;

 private:
  bool fail(const std::string& message);
  bool writePage(const std::string& path, const std::vector<std::string>& lines);
  bool endFramed();
  bool endPlain();
  std::vector<std::string> pdnLinkLines(bool framed) const;

  std::string pagePath_, pageName_, filesDir_;
  THtmlexportparams params_;
  THtmlStyle style_;
  std::string error_;
  int games_ = 0;
  int pictureNo_ = 0;
  int largestBoard_ = 32;  // squares of the largest board of the games
  std::vector<std::string> links_;  // the game list's lines
  struct TOutFile;
  std::unique_ptr<TOutFile> plain_, pdn_;
};

}  // namespace veltra
