// The "Engine options" dialog's logic (`TFEngineOpt`): the engine of each
// variant (generation, parameter file, opening book and its use), the book
// choice, learning, the endgame database folder, and the memory of the hash
// table and the endgame databases.
//
// The per-variant controls and the learning switches change the settings at
// once; the other fields are taken by OK. The Qt dialog only shows the
// model's fields and forwards the user's changes to it. No engine worker
// runs while the dialog is open (the window stops it first).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace veltra {

class TEngineOptions {
 public:
  // The generation list's items: 0 "Veltra Moranthe 2.11", 1 "Veltra Moranthe 3".
  static constexpr const char* kGenerationMailbox = "Veltra Moranthe 2.11";
  static constexpr const char* kGenerationBitboard = "Veltra Moranthe 3";
  // Item 2 of the 10x10 variants: another program's engine through the Hub protocol.
  static constexpr const char* kGenerationHub = "External engine (Hub)";

  // ---- The controls ----
  // Global controls, taken by OK.
  int BookLevel = 2;         // "Level": 0 "Best", 1 "Good", 2 "Normal"
  bool BookLevelEnabled = false;  // only while "Use book moves" is ticked
  int MaxMoves = 15;         // "Moves up to:"
  int MinDraughts = 12;      // "Minimum draughts:"
  int Threads = 1;           // "Engine threads count:"
  bool Classic = false;      // "Classic search": the bitboard engine's search as first built
  bool Ponder = false;       // "Ponder": in Play mode the engine thinks on the player's time
  std::string EdFolder;      // "Endgame database folder (ED)"
  int Hash = 128;            // "Hash", megabytes
  int HashMax = 1;           // half of the physical memory, megabytes
  int Edb = 600;             // "EDB", megabytes
  bool Replace = false;      // "Replace"
  // Shown only.
  int LearnKb = 0;           // "Learn": the learning table's size in kilobytes
  std::string HashUsed;      // the learning table's fill, "37%" (100%: it grows)
  // Applied at once.
  bool Learning = true;      // "Self-teaching"
  bool UseLearning = true;   // "Use Learning base"
  // The variant shown by the per-variant controls.
  TypeOfGame Variant = kRussian;   // "Options for:" item + 1
  std::vector<std::string> Generations;  // "Engine" items
  int Generation = 0;                    // the ticked item (index = the Engine value)
  std::vector<std::string> EngineFiles;  // the variant's engine parameter files, sorted
  int EngineFile = -1;                   // the selected file, -1 none
  std::string Book;                      // "Book"
  bool UseBook = false;                  // "Use book moves"
  std::string HubCommand;                // the external engine's command line (item 2)

  // ---- What the model reaches besides the settings ----
  // Physical memory in bytes (tests give their own).
  uint64_t PhysicalMemory = 0;
  // Reads a parameter file into the variant's parameter set; "" when read,
  // else what is wrong. Unset: ReadEngine of the engine library.
  std::function<std::string(TypeOfGame v, const std::string& path)> ReadEngineFile;
  // The current variant's book reopened and the book moves shown again.
  std::function<void()> BookChanged;
  // Sizes the transposition table; returns the megabytes it got.
  std::function<int(int megabytes)> AllocateHash;
  // Frees the loaded endgame databases and clears their slots.
  std::function<void()> ResetEdb;

  TEngineOptions();

  // The dialog is shown: every control from the settings; the per-variant
  // controls for the current variant.
  void Show();
  // "Options for:" chose variant item `item` (0-based).
  void SelectVariant(int item);
  // Per-variant changes, applied at once. Each returns "" or a message for
  // the user; on a message the previous state is kept.
  std::string ChooseGeneration(int index);
  std::string ChooseEngineFile(int index);
  std::string SetBook(const std::string& path);
  void SetUseBook(bool on);
  // The external engine's command line, applied at once.
  void SetHubCommand(const std::string& command);
  void SetLearning(bool on);
  void SetUseLearning(bool on);
  // OK: the global fields into the settings, the hash table sized again and
  // the endgame databases freed; true when done (the dialog closes), with a
  // message when the hash table got less memory than asked. A field the
  // program cannot use (a hash larger than the memory allows, an endgame
  // database folder that does not exist) changes nothing: false with its
  // message, and the dialog stays open.
  bool Ok(std::string& message);

 private:
  void loadVariant();
};

// Physical memory of the machine in bytes (0 when unknown).
uint64_t PhysicalMemoryBytes();

}  // namespace veltra
