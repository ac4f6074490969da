#include "game/html_site.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "game/pdn_writer.h"

namespace veltra {

// A file written beside its final name and renamed over it when complete;
// removed when it is dropped unfinished.
struct THtmlSite::TOutFile {
  std::string path, temp;
  std::FILE* file = nullptr;
  bool ok = true;

  bool Open(const std::string& finalPath) {
    path = finalPath;
    temp = finalPath + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    file = ::fdopen(fd, "wb");
    if (!file) {
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    return true;
  }
  void Write(const std::string& text) {
    if (ok && std::fwrite(text.data(), 1, text.size(), file) != text.size()) ok = false;
  }
  void Line(const std::string& text) {
    Write(text);
    Write("\n");
  }
  bool Commit() {
    if (!file) return false;
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
  }
  ~TOutFile() {
    if (file) {
      std::fclose(file);
      ::unlink(temp.c_str());
    }
  }
};

namespace {

std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Frame sizes (columns, rows) and the side of one board image, by the
// squares of the largest board.
struct TFrameSizes {
  const char* cols;
  const char* rows;
  int cell;
};
// The board table, its line break and the buttons fit in the frame.
TFrameSizes frameSizes(int squares) {
  if (squares > 50) return {"405,*", "450,*", 30};
  if (squares > 40) return {"345,*", "390,*", 26};
  if (squares > 32) return {"345,*", "335,*", 21};
  return {"295,*", "335,*", 21};
}

std::string styleBlock(const THtmlStyle& style) {
  return "<style type=\"text/css\">\nA:visited {text-decoration: none}\nA:link {text-decoration: none}\n"
         ".q {margin-left:20px;}\n.lm {color:#" + HtmlColour(style.MainLineColor) + ";}\n.l1 {color:#" +
         HtmlColour(style.VariationColor) + ";}\n.l2 {color:#" + HtmlColour(style.InlineColor) + ";}\n</style>";
}

}  // namespace

THtmlSite::THtmlSite(const std::string& pagePath, const THtmlexportparams& params, const THtmlStyle& style)
    : pagePath_(pagePath), pageName_(lastComponent(pagePath)), filesDir_(pagePath + ".files"), params_(params),
      style_(style) {}

THtmlSite::~THtmlSite() = default;

bool THtmlSite::fail(const std::string& message) {
  if (error_.empty()) error_ = message;
  return false;
}

int THtmlSite::PlayerCellSize() const { return frameSizes(largestBoard_).cell; }

bool THtmlSite::writePage(const std::string& path, const std::vector<std::string>& lines) {
  TOutFile f;
  if (!f.Open(path)) return fail("Cannot write " + path + ": " + std::strerror(errno));
  for (const std::string& line : lines) f.Line(line);
  if (!f.Commit()) return fail("Cannot write " + path);
  return true;
}

bool THtmlSite::Begin() {
  if (::mkdir(filesDir_.c_str(), 0755) != 0 && errno != EEXIST)
    return fail("Cannot make the folder " + filesDir_ + ": " + std::strerror(errno));
  struct stat st;
  if (::stat(filesDir_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(filesDir_ + " is not a folder");
  if (params_.AddPdn) {
    pdn_ = std::make_unique<TOutFile>();
    if (!pdn_->Open(filesDir_ + "/" + pageName_ + ".pdn")) return fail("Cannot write the PDN file in " + filesDir_);
  }
  if (!params_.JavaScript) {
    plain_ = std::make_unique<TOutFile>();
    if (!plain_->Open(pagePath_ + ".htm")) return fail("Cannot write " + pagePath_ + ".htm");
    const std::string title = HtmlText(params_.Title);
    plain_->Line("<html><head><title>" + title + "</title>");
    plain_->Line(kHtmlGenerator);
    plain_->Line(std::string(kHtmlContentType) + "</head>");
    plain_->Line(styleBlock(style_));
    plain_->Line("<body bgcolor=#f0f5ff> <table width=80% align=center><tr><td>");
    if (!params_.Title.empty()) plain_->Line("<br><center><h2><b>" + title + "</b></h2></center>");
  }
  return true;
}

bool THtmlSite::AddGame(const TGame& game, bool listed) {
  if (!error_.empty()) return false;
  ++games_;
  if (IsValidVariant(game.Header.TypeOfGame))
    largestBoard_ = std::max(largestBoard_, static_cast<int>(VariantRules[game.Header.TypeOfGame].SquareCount));
  std::vector<std::string> lines;
  std::string title, error;
  if (!HtmlWriteGame(game, title, pagePath_, params_.JavaScript, params_.StaticDiagrams, pictureNo_, params_, style_,
                     lines, error))
    return fail(error);
  if (params_.JavaScript) {
    const std::string page = "game" + std::to_string(games_) + ".htm";
    if (!writePage(filesDir_ + "/" + page, lines)) return false;
    if (listed) {
      links_.push_back("<a href=\"" + page + "\" target=game>" + std::to_string(games_) + ". " + HtmlText(title) +
                       "</a> " + HtmlText(ResultText(game.Header.Result, GameSettings.ResType)) + "<br>");
      const std::string event = GameTitle(game, false);
      if (params_.IncludeTournaments && !event.empty())
        links_.push_back("<font size=-1>(" + HtmlText(event) + ")</font><br>");
    }
  } else {
    for (const std::string& line : lines) plain_->Line(line);
    plain_->Line("</b><br><br><hr>");
  }
  if (pdn_) {
    std::string text;
    WritePdnGame(game, text);
    pdn_->Write(text);
  }
  return true;
}

std::vector<std::string> THtmlSite::pdnLinkLines(bool framed) const {
  const std::string target = framed ? pageName_ + ".pdn\" target=game" : pageName_ + ".files/" + pageName_ + ".pdn\"";
  return {"<p align=right><font size=-1><i>",
          "Download these games in <a href=\"" + target + "><font color=red><u>PDN</u></font></a></i></font><br>"};
}

bool THtmlSite::endPlain() {
  if (params_.AddPdn)
    for (const std::string& line : pdnLinkLines(false)) plain_->Line(line);
  plain_->Line("<p align=right><font size=-1><i>" + std::string(kHtmlCreditLine) + "</i></font>");
  plain_->Line("<td></tr></table></body></html>");
  if (!plain_->Commit()) return fail("Cannot write " + pagePath_ + ".htm");
  return true;
}

bool THtmlSite::endFramed() {
  const TFrameSizes sizes = frameSizes(largestBoard_);
  const std::string title = HtmlText(params_.Title);
  const std::string head = std::string(kHtmlGenerator) + "\n" + kHtmlContentType;
  // The board frame: 144 images in twelve rows, the buttons, the arrow keys.
  // The frames talk through messages (see the game pages' script): the
  // game frame sends the board string and the play button's text, this
  // frame sends its buttons and arrow keys, and asks for the board once it
  // has loaded.
  std::vector<std::string> board = {
      "<html><head>" + head, "<script language=\"JavaScript\" type=\"text/javascript\">",
      "var pics = [];",
      "var names = [\"light\", \"dark\", \"w\", \"b\", \"wk\", \"bk\", \"clear\"];",
      "for (i=0; i<7; i++) { pics[i] = new Image(); pics[i].src=\"../pics/\"+names[i]+\".gif\"; }",
      "function send(c) { parent.frames[2].postMessage(c, \"*\"); }",
      "window.addEventListener(\"message\", function(e) { var d=e.data;",
      " if (typeof d != \"string\") return;",
      " if (d.charAt(0)==\"b\") for (x=0; x<144 && x+1<d.length; x++) document.images[x].src=pics[d.charCodeAt(x+1)-48].src;",
      " if (d.charAt(0)==\"p\") document.forms[0].elements[4].value=d.substring(1); }, false);",
      "window.addEventListener(\"load\", function() { send(\"redraw\"); }, false);",
      "document.onkeydown = Pressed;", "function Pressed(e) {", "p = (e || event).keyCode;",
      "if (p==37) send(\"back\");", "if (p==39) send(\"next\");", "}",
      "</script></head>",
      "<body bgcolor=#a0b5df><table border=1 bgcolor=black align=center><td>"};
  const std::string cell = std::to_string(sizes.cell);
  std::string img = "<img src=\"../pics/clear.gif\" width=" + cell + " height=" + cell + ">";
  for (int row = 0; row < 12; ++row) {
    std::string line;
    for (int c = 0; c < 12; ++c) line += img;
    board.push_back(line + "<br>");
  }
  board.push_back("</td></table><br><center><form>");
  board.push_back("<input type=button value=\"|<\" onclick=\"send('first')\">"
                  "<input type=button value=\"<\" onclick=\"send('back')\">"
                  "<input type=button value=\">\" onclick=\"send('next')\">"
                  "<input type=button value=\">|\" onclick=\"send('end')\">"
                  "<input type=button value=\"play\" onclick=\"send('doplay')\">"
                  "<input type=button value=\"rev.\" onclick=\"send('dorev')\">");
  board.push_back("</form></center></body></html>");
  if (!writePage(filesDir_ + "/brd.htm", board)) return false;

  // The game list.
  std::vector<std::string> links = {"<html><head>" + head + "</head>", "<body bgcolor=#a0b5df>"};
  if (!params_.Title.empty()) links.push_back("<center><b>" + title + "</b><br><br></center>");
  links.push_back("<table width=95% align=center><td>");
  links.insert(links.end(), links_.begin(), links_.end());
  if (params_.AddPdn) {
    links.push_back("<hr>");
    for (const std::string& line : pdnLinkLines(true)) links.push_back(line);
  }
  links.push_back("</td></table></body></html>");
  if (!writePage(filesDir_ + "/links.htm", links)) return false;

  // The frameset.
  const std::string& n = pageName_;
  std::vector<std::string> frames = {"<html><head><title>" + title + "</title>", kHtmlGenerator,
                                     std::string(kHtmlContentType) + "</head>",
                                     std::string("<frameset frameborder=0 border=0 cols=\"") + sizes.cols + "\">",
                                     std::string("<frameset rows=\"") + sizes.rows + "\">",
                                     "<frame src=\"" + n + ".files/brd.htm\">",
                                     "<frame src=\"" + n + ".files/links.htm\">",
                                     "</frameset>",
                                     "<frame src=\"" + n + ".files/game1.htm\" name=\"game\">",
                                     "<noframes>You cannot view this document in a frames-incompatible browser"
                                     "</noframes></frameset>",
                                     "</html>"};
  return writePage(pagePath_ + ".htm", frames);
}

bool THtmlSite::End() {
  if (!error_.empty()) return false;
  if (pdn_ && !pdn_->Commit()) return fail("Cannot write the PDN file in " + filesDir_);
  return params_.JavaScript ? endFramed() : endPlain();
}

}  // namespace veltra
