// quibra-sheet --progress and --weak: the table of a results file with known answers, the
// weak-spot score read from the folder, and the folder they need.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "listening/ListeningResults.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"
#include "tools/sheet/Sheet.h"

using namespace qh;

namespace {

TProcessRun RunSheet(const QStringList& arguments) { return RunProgram(QStringLiteral(QH_SHEET_EXE), arguments); }

void CopyFixtureResults(const TTempProgramFolder& folder) {
  QFile fixture(FixturePath(QStringLiteral("progress/results.dat")));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  folder.WriteBytes(QStringLiteral("storage/results.dat"), fixture.readAll());
}

// The tokens of the score PrepareSheet makes from the arguments.
QStringList ScoreOf(const QStringList& arguments) {
  const TParsedSheetArguments parsed = ParseSheetArguments(arguments);
  EXPECT_TRUE(parsed.Error.isEmpty()) << parsed.Error.toStdString();
  const TPreparedSheet prepared = PrepareSheet(parsed.Options);
  EXPECT_TRUE(prepared.Sheet.has_value()) << prepared.Error.toStdString();
  return prepared.Sheet ? prepared.Sheet->Generator->GetNotes() : QStringList();
}

}  // namespace

// The fixture's answers (see the progress model's tests), one line per pitch and hole. The
// file's damaged lines are noted on standard error, one line each; alone --progress makes no
// score.
TEST(SheetProgress, TableOfAResultsFile) {
  TTempProgramFolder folder;
  CopyFixtureResults(folder);
  const TProcessRun run = RunSheet({"--folder", folder.Path(), "--progress"});
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out.toStdString(),
            "pitch\thole\tgraded\tright\tin tune\ton time\tmedian cents\tmedian ms\n"
            "c1\t1\t4\t0.750\t0.750\t0.750\t3\t0\n"
            "c1\t4\t1\t0.000\t0.000\t1.000\t-30\t10\n"
            "d1\t-1\t1\t0.000\t0.000\t1.000\t\t40\n"
            "e1\t2\t2\t0.500\t0.500\t0.500\t-4\t8\n"
            "+f1\t-2'\t2\t0.500\t1.000\t0.500\t5\t60\n");
  EXPECT_EQ(run.Err.count(QStringLiteral("quibra-sheet: note: results.dat: ")), 9) << run.Err.toStdString();
}

TEST(SheetProgress, NoResultsIsTheHeaderAlone) {
  TTempProgramFolder folder;
  const TProcessRun run = RunSheet({"--progress", "--folder", folder.Path()});
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out.toStdString(), "pitch\thole\tgraded\tright\tin tune\ton time\tmedian cents\tmedian ms\n");
  EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
}

TEST(SheetProgress, ProgressAndWeakNeedAFolder) {
  for (const char* flag : {"--progress", "--weak"}) {
    const TParsedSheetArguments parsed = ParseSheetArguments({QString::fromLatin1(flag), "--seed", "3"});
    EXPECT_EQ(parsed.Error, QStringLiteral("%1: there is no --folder whose storage/results.dat to read").arg(flag));
  }
}

// --weak weighs the pitches by the folder's results: without results the score is the
// plain one of the same seed; with a2 always missed (the temporary lesson's range is c2 to
// b2) a2 comes more often over 30 seeds' scores (weights 1205 against 750 for the others:
// about 21 against 14 notes in 100, some 190 against 130 here, five standard deviations
// apart). The lesson's rules are the program's; the score's own tests hold them for
// weighted scores.
TEST(SheetProgress, WeakScoreFollowsTheFoldersResults) {
  TTempProgramFolder folder;
  EXPECT_EQ(ScoreOf({"--folder", folder.Path(), "--seed", "11", "--weak"}),
            ScoreOf({"--folder", folder.Path(), "--seed", "11"}));

  TResultMeasure missed;
  missed.When = QDateTime::currentDateTime().addDays(-1);
  missed.Lesson = QStringLiteral("L");
  for (int i = 0; i < 20; ++i) missed.Notes.push_back({"a2", "-6", "missed", "", 0, 0});
  ASSERT_TRUE(AppendListeningResult(folder.Path(), missed).Saved);
  const QRegularExpression a2(QStringLiteral("^a2,"));
  qsizetype weak = 0, plain = 0;
  for (int seed = 1; seed <= 30; ++seed) {
    weak += ScoreOf({"--folder", folder.Path(), "--seed", QString::number(seed), "--weak"}).filter(a2).size();
    plain += ScoreOf({"--folder", folder.Path(), "--seed", QString::number(seed)}).filter(a2).size();
  }
  EXPECT_GT(weak, plain + 30) << "weak-spot " << weak << " plain " << plain;
}
