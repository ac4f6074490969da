// RTF writer: games as a Rich Text Format document for word processors.
//
// Each game gets a centred heading (number and players) and its title line,
// a diagram of its start position when that is not a standard one, the game
// comment, the moves and the result. The main line is bold; its variations
// are indented paragraphs in brackets; inside such a paragraph a branch whose
// alternatives are all short (no further branching) is written inline, in
// italics between "(" and ")" with ";" between the alternatives. A comment
// holding the marker "[#]" gets a board diagram there. Diagrams are drawn in
// the "Veltra Draughts" font with the characters of the diagram text (border
// pieces "1"-"8", " " light square, "i" empty dark square, "f"/"e" men,
// "c"/"a" kings), so they show as a board wherever that font is installed.
//
// Text is 8-bit in the code page of the settings; the document names that
// code page (\ansicpg) and writes every byte above 127 as an escape, so the
// file itself is plain ASCII. A backslash or brace in a name, title or
// comment is escaped and shows as itself: game texts never become RTF
// commands. The file is written beside its final name and renamed when the
// document is complete, so a document that failed midway is never mistaken
// for a complete one and an older file of that name stays as it was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "game/game.h"

namespace veltra {

// Display settings the diagrams follow (Pool boards only).
struct TRtfStyle {
  bool ShowJamaican = false;     // Pool boards drawn mirrored, like Italian ones
  bool PoolWhiteBottom = false;  // Pool colours not swapped
};

// The name of the diagram font, as the document's font table names it.
inline constexpr const char* kDiagramFontName = "Veltra Draughts";

// One RTF document being written.
class TRtfDocument {
 public:
  TRtfDocument() = default;
  ~TRtfDocument();
  TRtfDocument(const TRtfDocument&) = delete;
  TRtfDocument& operator=(const TRtfDocument&) = delete;

  // Creates the document (an existing file of that name is replaced when
  // RtfEnd completes it) and writes the frame lines. False with `error`
  // when the file cannot be created.
  bool RtfBegin(const std::string& fileName, std::string* error = nullptr);
  // Writes game number `n`; false when writing failed.
  bool RtfWriteGame(int n, const TGame& game);
  // Writes the closing "}", closes the file and puts it in place. False with
  // `error` when any write failed; the file is then not made.
  bool RtfEnd(std::string* error = nullptr);
  // Stops without making the file (also done when the object goes away
  // before RtfEnd).
  void Abandon();

  TRtfStyle Style;

 private:
  bool write(const std::string& text);

  std::FILE* file_ = nullptr;
  std::string path_, temp_;
  bool failed_ = false;
};

// The frame lines at the start of a document, each ending in "\n".
std::string RtfDocumentStart();
// The text of game `n` (without the document frame).
std::string RtfGameText(int n, const TGame& game, const TRtfStyle& style = TRtfStyle());
// A diagram paragraph of the position for variant `t`.
std::string RtfDiagram(const TBrd& cells, TypeOfGame t, const TRtfStyle& style = TRtfStyle());
// 8-bit text as RTF text: "\", "{" and "}" escaped, bytes above 127 as \'hh,
// control characters (line breaks) as spaces.
std::string RtfEscape(std::string_view text8);
// The Windows code page number of a code page name ("CP1251" and
// "windows-1251" give 1251), 0 when it names none.
int WindowsCodePage(std::string_view codePage);

}  // namespace veltra
