// Where the program keeps its data: storage/ and module/ lie in the program folder.
#pragma once

#include <QString>

namespace qh {

// True when a file can really be created in the folder (a probe file is made and removed).
bool IsWritableFolder(const QString& folder);

// The data folder of an installation when the executable lies in one (<prefix>/bin beside
// <prefix>/share/quibra-harmonica, made by the install rules), without a trailing separator;
// empty otherwise (a build tree, an unpacked portable folder).
QString InstalledDataFolder(const QString& executableFolder);

// The executable's folder when it is writable and not installed (the portable layout),
// otherwise the per-user data folder, which is created. Both without a trailing separator.
// An installed program never writes beside its executable, even where it could (as root).
QString ChooseProgramFolder(const QString& executableFolder, const QString& userDataFolder);

// ChooseProgramFolder for this process.
QString FindProgramFolder();

}  // namespace qh
