// The system's requests to end the program: SIGTERM (sent to every program at logout and
// shutdown), SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal closed).
//
// The handler only writes the signal's number to a socket pair; the event loop reads it
// (QSocketNotifier) and emits Requested on the thread of the object, where the program
// ends as its exit button does. Every handler is installed for one delivery: a second
// signal of the same kind, should the program not have ended, ends it the system's way.
// On systems without these signals the object does nothing.
#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace qh {

class TQuitSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers. One object at a time; the destructor puts the earlier handlers back.
  explicit TQuitSignals(QObject* parent = nullptr);
  ~TQuitSignals() override;
  // False when the handlers could not be installed (then the signals end the program as before).
  bool IsInstalled() const { return FInstalled; }

 signals:
  void Requested(int signal);

 private:
  void ReadSignals();
  bool FInstalled = false;
  QSocketNotifier* FNotifier = nullptr;
};

}  // namespace qh
