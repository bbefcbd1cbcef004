/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal through a socket pair. The handler writes one
 * byte per signal; a QSocketNotifier wakes the event loop; ReadSignals drains the bytes and emits
 * Requested once for each. The sockets and the earlier handlers are file-level state, so only an
 * object created while none is installed takes the signals, and its destructor restores the
 * handlers and frees the sockets for the next one.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#endif

namespace qh {

#ifdef Q_OS_UNIX

namespace {

constexpr std::array<int, 3> QuitSignals{SIGTERM, SIGINT, SIGHUP};
// The socket pair: the handler writes to [0], the event loop reads [1].
int SignalSockets[2] = {-1, -1};
// Previous[i] holds the handler that was replaced for QuitSignals[i].
struct sigaction Previous[QuitSignals.size()];

// Runs inside the signal handler: only async-signal-safe calls, errno kept.
void OnSignal(int signal) {
  const int saved = errno;
  const char number = static_cast<char>(signal);
  // On a full socket the non-blocking write fails and the byte is lost; the handler returns either
  // way.
  [[maybe_unused]] const ssize_t written = ::write(SignalSockets[0], &number, 1);
  errno = saved;
}

}  // namespace

TQuitSignals::TQuitSignals(QObject* parent) : QObject(parent) {
  // A second object returns here and reports IsInstalled false.
  if (SignalSockets[0] >= 0) return;  // another object has them
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalSockets) != 0) {
    SignalSockets[0] = SignalSockets[1] = -1;
    return;
  }
  // The handler must never block, even when signals come faster than they are read.
  ::fcntl(SignalSockets[0], F_SETFL, ::fcntl(SignalSockets[0], F_GETFL) | O_NONBLOCK);
  ::fcntl(SignalSockets[1], F_SETFL, ::fcntl(SignalSockets[1], F_GETFL) | O_NONBLOCK);
  FNotifier = new QSocketNotifier(SignalSockets[1], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TQuitSignals::ReadSignals);

  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action after one delivery; SA_RESTART resumes system calls
  // the signal interrupted.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (std::size_t i = 0; i < QuitSignals.size(); ++i) ::sigaction(QuitSignals[i], &action, &Previous[i]);
  FInstalled = true;
}

TQuitSignals::~TQuitSignals() {
  if (!FInstalled) return;
  for (std::size_t i = 0; i < QuitSignals.size(); ++i) ::sigaction(QuitSignals[i], &Previous[i], nullptr);
  delete FNotifier;
  ::close(SignalSockets[0]);
  ::close(SignalSockets[1]);
  // Reset so that a later object installs the handlers afresh.
  SignalSockets[0] = SignalSockets[1] = -1;
}

void TQuitSignals::ReadSignals() {
  char numbers[16];
  ssize_t count = 0;
  // Reads until read returns 0 or -1, which on the non-blocking socket means it is empty, so a
  // burst of signals gives one Requested each.
  while ((count = ::read(SignalSockets[1], numbers, sizeof numbers)) > 0)
    for (ssize_t i = 0; i < count; ++i) emit Requested(numbers[i]);
}

#else

TQuitSignals::TQuitSignals(QObject* parent) : QObject(parent) {}
TQuitSignals::~TQuitSignals() = default;
void TQuitSignals::ReadSignals() {}

#endif

}  // namespace qh
