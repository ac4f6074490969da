// A scripted walk through the import and export commands of the windows, as
// a newcomer would use them (scripts/export-tour runs it through the hidden
// switch --export-tour DIR): the main window's "Export game" (PDN, RTF,
// HTML) and diagram pictures, the database window's "Import TXT", "Import
// PDN", opening a database, and the exports of a selection as PDN, RTF and
// HTML written locally and uploaded by FTP. The real dialogs are answered
// as they come up, and a picture of each is saved.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra {

class TMainWindow;

// Runs the walk with the files below `folder`: its input, a text file of
// games "games.txt" in a sub-folder named in Cyrillic (the script makes it),
// and the outputs in "out/". The FTP server of the
// uploads is named by the environment: VELTRA_TOUR_FTP (host:port),
// VELTRA_TOUR_FTP_USER, VELTRA_TOUR_FTP_PASS. Returns the pictures and
// notes written.
QStringList RunExportTour(TMainWindow& window, const QString& folder);

}  // namespace veltra
