// Connects the database window's maintenance and batch-editing menu items
// ("Copy", "Merge databases", "CleanUp database", "Check database",
// "Backup database", "Edit tables", "Set", "Match games", ...) to their
// dialogs and commands (app/db_maint.h).
#pragma once

namespace veltra {

class TDatabaseForm;
class TDBMaintenance;

// Enables the items and connects them; the commands live as long as `form`.
TDBMaintenance& AttachMaintenanceCommands(TDatabaseForm& form);

}  // namespace veltra
