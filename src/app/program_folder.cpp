#include "app/program_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/files.h"

namespace veltra {

std::string ProgramFolder = "./";

const std::vector<std::string> kShippedFolders = {"Languages", "EvalFunc", "Pics", "Docs", "Books", "Ballots"};

namespace {

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string envOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

bool FolderIsWritable(const std::string& folder) {
  return FolderExists(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

TProgramFolderChoice ChooseProgramFolder(const TProgramFolderInputs& in, bool (*writable)(const std::string&)) {
  if (!in.HomeOption.empty()) return {withSlash(in.HomeOption), true};
  if (!in.EnvHome.empty()) return {withSlash(in.EnvHome), true};
  // An installed program keeps its data elsewhere; its folder is not the user's.
  const bool dataBesideExe = in.ShippedData.empty() || withSlash(in.ShippedData) == withSlash(in.ExeFolder);
  if (!in.ExeFolder.empty() && dataBesideExe && writable(in.ExeFolder)) return {withSlash(in.ExeFolder), false};
  // XDG_DATA_HOME counts only when it is an absolute path.
  std::string data = in.XdgDataHome;
  if (data.empty() || data[0] != '/') data = (in.UserHome.empty() ? std::string("/tmp") : in.UserHome) + "/.local/share";
  return {withSlash(data) + "veltra/", true};
}

bool SeedProgramFolder(const std::string& folder, const std::string& shipped) {
  namespace fs = std::filesystem;
  if (!MakeFolders(folder)) return false;
  std::error_code ec;
  if (fs::equivalent(fs::path(folder), fs::path(shipped), ec)) return true;
  for (const std::string& sub : kShippedFolders) {
    const fs::path from = fs::path(shipped) / sub;
    const fs::path to = fs::path(folder) / sub;
    // A data folder the user already has is left as it is.
    if (!fs::is_directory(from, ec) || fs::exists(to, ec)) continue;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  }
  return true;
}

std::string ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return withSlash(exe.parent_path().string());
}

std::string ShippedDataFolder(const std::string& exeFolder) {
  const std::string exe = withSlash(exeFolder);
  if (FolderExists(exe + "Languages")) return exe;
  std::error_code ec;
  const std::filesystem::path share =
      std::filesystem::weakly_canonical(std::filesystem::path(exe) / ".." / "share" / "veltra", ec);
  if (!ec && FolderExists((share / "Languages").string())) return withSlash(share.string());
  return exe;
}

std::string HomeOptionFromArgs(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--home" && i + 1 < args.size()) return args[i + 1];
    if (args[i].rfind("--home=", 0) == 0) return args[i].substr(7);
  }
  return "";
}

const std::string& InitProgramFolder(const std::vector<std::string>& args) {
  TProgramFolderInputs in;
  in.HomeOption = HomeOptionFromArgs(args);
  in.EnvHome = envOrEmpty("VELTRA_HOME");
  in.ExeFolder = ExecutableFolder();
  in.XdgDataHome = envOrEmpty("XDG_DATA_HOME");
  in.UserHome = envOrEmpty("HOME");
  in.ShippedData = ShippedDataFolder(in.ExeFolder);
  const TProgramFolderChoice choice = ChooseProgramFolder(in, FolderIsWritable);
  ProgramFolder = choice.Folder;
  if (choice.Seed) SeedProgramFolder(choice.Folder, in.ShippedData);
  return ProgramFolder;
}

}  // namespace veltra
