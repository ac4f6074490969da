// The main window's database commands: "Go to database" (F2) and "Quick
// search" (F5) show the database window (the main window hidden while it is
// open); "Save", "Save game (as new)", "Load previous game", "Load next
// game", "Delete" and "Select" act on the main database and the game shown.
// ("Save" asks for the game information of a game that is new to the
// database; the "Game not saved. Save?" answer keeps the main window's own
// saving.)
#pragma once

namespace veltra {

class TDatabaseForm;
class TMainWindow;
class TUiServices;

// Makes the database window of `main` and connects the commands; `services`
// (may be null: the Qt ones) answers its questions.
TDatabaseForm* AttachDatabaseWindow(TMainWindow& main, TUiServices* services);

// Shows the database window over the hidden main window.
void ShowDatabaseWindow(TMainWindow& main, TDatabaseForm& form);

}  // namespace veltra
