// Shared pieces of veltra-cli: the command registry, argument reading, the
// program folder and its settings, checks of the files a command is given,
// and the usage error that ends a command with exit code 2.
//
// Exit codes: 0 success; 1 the work itself failed (a write that failed
// midway, a database found damaged while reading it); 2 the command was not
// given what it needs (unknown options, bad numbers, a missing or unreadable
// file, a folder given as a file, an unwritable target, a file that is not
// what the command reads). Every error is one line on stderr.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rules/board.h"
#include "rules/variants.h"

namespace veltra {
struct TSettings;
struct TEngineParams;
}

namespace veltra::cli {

// Bad arguments: printed as one line on stderr, exit code 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The work failed: printed as one line on stderr, exit code 1.
struct WorkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The arguments after the command name, with options taken out as read.
class Args {
 public:
  explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}
  // Removes "--name VALUE" and returns VALUE; the default when absent.
  std::string option(std::string_view name, const std::string& fallback = std::string());
  bool hasOption(std::string_view name) const;
  // Removes "--name" and tells whether it was there.
  bool flag(std::string_view name);
  // Integer option within [lo, hi].
  long intOption(std::string_view name, long fallback, long lo, long hi);
  // The positional arguments left; fails on any unknown "--option".
  std::vector<std::string> positionals(size_t min, size_t max);
  // The first argument left, or "".
  std::string_view front() const { return args_.empty() ? std::string_view() : std::string_view(args_.front()); }

 private:
  std::vector<std::string> args_;
};

// Reads a whole number within [lo, hi]; UsageError naming `what` otherwise.
long parseInt(const std::string& text, long lo, long hi, const std::string& what);

// A time in seconds such as "2" or "0.5", within [lo, hi]; returned in
// hundredths of a second (at least 1).
int64_t parseSeconds(const std::string& text, double lo, double hi, const std::string& what);

// The K-th of N equal parts of a long job (--shard K/N): items
// [(K-1) * total / N, K * total / N) of a list of `total`, so that N runs with
// K = 1..N do the work of one run between them.
struct TShard {
  long k = 1, n = 1;
  long First(long total) const { return total * (k - 1) / n; }
  long End(long total) const { return total * k / n; }
};
// Reads --shard K/N (1 <= K <= N); the whole job without the option.
TShard shardOption(Args& args);

// A variant given by name (any case) or number 1..12; UsageError otherwise.
TypeOfGame parseVariant(const std::string& text);

// "russian", "english": the variant's name as the commands take it.
std::string variantArg(TypeOfGame t);

// The folder given by --home (taken out of the arguments before the command
// runs); empty when none was given.
void setHomeOption(const std::string& dir);

// The program folder, ending in "/": --home DIR, else VELTRA_HOME, else the
// executable's folder when it is writable, else ~/.local/share/veltra. A new
// folder is created and given the data shipped with the program.
const std::string& programFolder();

// The settings file of the program folder, read once; the settings the
// libraries read (code page, result style, notation) are applied.
const TSettings& programSettings();

// 8-bit text of game records and databases, in the code page of the
// settings, as UTF-8 for the terminal.
std::string displayText(std::string_view text8);

// The encoding of --encoding (utf-8, cp1251, ... as iconv knows them); the
// code page of the settings when empty. UsageError for an unknown one.
std::string parseEncoding(const std::string& text);

// 8-bit text in the code page of the settings, in `encoding`.
std::string exportText(const std::string& text8, const std::string& encoding);

// Game numbers of a range text such as "1-5,9,12-" within 1..count;
// UsageError when the text is malformed or names no game.
std::vector<int32_t> parseGameRange(const std::string& text, int32_t count);

// A file the command reads: UsageError naming `what` when it does not
// exist, is a folder or cannot be read.
void requireInputFile(const std::string& path, const std::string& what);

// A file the command writes: UsageError when it is a folder, when its
// folder does not exist or cannot be written to, or when it exists and
// cannot be written.
void requireOutputFile(const std::string& path, const std::string& what);

// A folder the command reads or writes in: UsageError when it does not
// exist or is a file.
void requireFolder(const std::string& path, const std::string& what);

// True when the first bytes of the file hold a NUL byte: binary data, not
// text. Reads at most 64 KB.
bool looksBinary(const std::string& path);

// The engine of a variant as the program folder gives it: the mailbox
// engine with --mailbox (and for Frisian and Canadian), else the bitboard
// engine with the variant's engine file (EvalFunc/<Variant>/, as the settings
// name it) or `file`. UsageError when the file is unreadable, or missing
// where the engine needs it.
TEngineParams variantEngine(TypeOfGame t, const std::string& file, bool mailbox);

// The board for the terminal: one line per row from the far side, "." an
// empty dark square, w/b men and W/B kings (colours as the variant names
// them), rank numbers and file letters for the algebraic variants, the square
// numbers of each row for the numeric ones, and the side to move.
std::string boardDiagram(const TBrd& b, TDColor side, TypeOfGame t);

// "db search" and "db sort" (cmd_db_search.cpp), given the arguments from "search" / "sort" on.
int runDbSearch(Args& args);
int runDbSort(Args& args);
// The maintenance and batch-editing commands of "db" (cmd_db_maint.cpp).
bool isDbMaintCommand(std::string_view name);
int runDbMaint(Args& args);
// "pdn from-text" and "db export --rtf" (cmd_exchange.cpp), given the arguments from the subcommand on.
int runPdnFromText(Args& args);
int runDbExportRtf(Args& args);
// "db export ... --html" (cmd_export_html.cpp), given the arguments from "export" on.
int runDbExportHtml(Args& args);

using CommandFn = int (*)(Args& args);

struct Command {
  const char* name;
  const char* usage;  // one line per form of the command
  const char* help;   // what it does, its options, and an example
  CommandFn run;
};

// Commands register themselves from their own source files.
struct CommandRegistrar {
  CommandRegistrar(const char* name, const char* usage, const char* help, CommandFn run);
};

std::vector<Command>& registry();

}  // namespace veltra::cli
