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

// What the notice about the program folder is made from.
struct TProgramFolderFacts {
  QString ExecutableFolder;
  QString ProgramFolder;                 // the one chosen
  bool Installed = false;                // the executable lies in an installation
  bool ExecutableFolderHasData = false;  // storage/ or module/ lie beside the executable
  bool ProgramFolderWritable = true;
};

// The facts for an executable's folder and the program folder chosen for it.
TProgramFolderFacts GetProgramFolderFacts(const QString& executableFolder, const QString& programFolder);

// What the learner is told about where the data is kept, in Chinese; empty when there is
// nothing to tell (the portable folder, or an installation, as expected):
// - no writable folder at all: nothing is saved, and the harmonica diagram cannot be shown
//   (its definition file cannot be made);
// - a portable folder that cannot be written, with data in it: that data is not used this
//   time, the data is kept in the per-user folder, and how to go on with the old data.
QString ProgramFolderNotice(const TProgramFolderFacts& facts);

}  // namespace qh
