// Where the program keeps its data: storage/ and module/ lie in the program folder.
#pragma once

#include <QString>

namespace qh {

// True when a file can really be created in the folder (a probe file is made and removed).
bool IsWritableFolder(const QString& folder);

// The executable's folder when it is writable (the portable layout), otherwise the per-user
// data folder, which is created. Both without a trailing separator.
QString ChooseProgramFolder(const QString& executableFolder, const QString& userDataFolder);

// ChooseProgramFolder for this process.
QString FindProgramFolder();

}  // namespace qh
