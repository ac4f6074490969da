// The engine parameters the search commands use.
#include <cstdio>

#include "app/settings.h"
#include "cli/cli.h"
#include "engine/engine.h"
#include "engine/engine_file.h"

namespace veltra::cli {

TEngineParams variantEngine(TypeOfGame t, const std::string& file, bool mailbox) {
  TEngineParams params;
  // 0 selects the mailbox engine, which every variant can use; 1 selects the bitboard engine, used
  // only for a bitboard variant when --mailbox is off.
  params.Engine = (mailbox || !IsBitboardVariant(t)) ? 0 : 1;
  std::string name = programSettings().Engines[t].EngineName;
  const std::string path = file.empty() ? EnginePath(programFolder(), t, name) : file;
  if (!file.empty()) requireInputFile(file, "engine file");
  std::string error, warning;
  const EngineReadStatus status = ReadEngine(path, params.EvalFunc, &error, &warning);
  // A file that exists but cannot be read always fails. A warning is only printed, and reading
  // goes on.
  if (status == EngineReadStatus::Bad) throw UsageError(error);
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  // The bitboard engine cannot search without its parameters.
  if (status == EngineReadStatus::Missing && (params.Engine == 1 || !file.empty())) {
    throw UsageError("no engine parameter file " + path + (file.empty() ? " (give --engine FILE or --mailbox)" : ""));
  }
  params.EngineName = name;
  if (const std::string problem = EngineParamsProblem(params); !problem.empty()) throw UsageError(problem);
  return params;
}

}  // namespace veltra::cli
