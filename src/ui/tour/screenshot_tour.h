// A scripted walk through the main window that saves a picture of the window
// at each step, for people to look at after a change to the windows
// (scripts/screenshots runs it through the hidden switch --screenshots DIR).
#pragma once

#include <QString>
#include <QStringList>

namespace veltra {

class TMainWindow;

// Drives `window` through the board classes, a game with variations and
// comments, the set-up mode, the reversed board and the Russian texts, and
// saves DIR/<step>.png for each; returns the files written.
QStringList RunScreenshotTour(TMainWindow& window, const QString& folder);
// Autoplay, the Engines Tournament dialog, the connection and generator windows.
QStringList RunEngineGamesScreenshots(TMainWindow& window, const QString& folder);
// The database window's maintenance commands on the PDN files of the folder
// VELTRA_TOUR_PDN (nothing without it).
QStringList RunDatabaseScreenshots(TMainWindow& window, const QString& folder);
// The value graph of an analysed game, the engine's arrows and the exercise
// training window (alone with VELTRA_TOUR_BEYOND_ONLY set).
QStringList RunBeyondScreenshots(TMainWindow& window, const QString& folder);

}  // namespace veltra
