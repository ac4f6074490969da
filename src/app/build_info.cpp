#include "app/build_info.h"

#include "engine/eval/eval.h"

#ifndef VELTRA_VERSION
#error "VELTRA_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace veltra {

namespace {

constexpr const char* kProductName = "Veltra Moranthe";

std::string compilerName() {
#if defined(__clang__)
  return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("GCC ") + __VERSION__;
#else
  return "an unknown compiler";
#endif
}

}  // namespace

std::string ProgramVersion() { return VELTRA_VERSION; }

std::string BuildWordSize() { return sizeof(void*) == 8 ? "64-bit" : std::to_string(8 * sizeof(void*)) + "-bit"; }

std::string BuildDescription() {
  return compilerName() + ", " + BuildWordSize() + ", fast bit extraction " + (BitExtractionIsFast() ? "on" : "off");
}

std::string ApplicationTitle() {
  // Major and minor number: the version up to its second dot.
  const std::string version = ProgramVersion();
  const size_t dot = version.find('.');
  const size_t second = dot == std::string::npos ? dot : version.find('.', dot + 1);
  return std::string(kProductName) + " " + version.substr(0, second);
}

std::string MainWindowCaption() { return std::string(kProductName) + " " + ProgramVersion() + " (" + BuildWordSize() + ")"; }

std::string VersionLine() { return std::string(kProductName) + " " + ProgramVersion() + " (" + BuildDescription() + ")"; }

std::string VersionText(const std::string& program) {
  return program + " " + ProgramVersion() + "\nbuild: " + BuildDescription() + "\n";
}

}  // namespace veltra
