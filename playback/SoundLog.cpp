#include "playback/SoundLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#ifdef QH_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef QH_HAVE_GLIB
#include <glib.h>
#endif

namespace qh {

Q_LOGGING_CATEGORY(lcSoundAlsa, "qh.sound.alsa", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSoundGlib, "qh.sound.glib", QtWarningMsg)

namespace {

#ifdef QH_HAVE_ALSA
// ALSA's error handler: the library's "ALSA lib file:line:(function) message" line.
void RouteAlsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (err != 0) qCInfo(lcSoundAlsa, "%s:%d:(%s) %s: %s", file, line, function, message, snd_strerror(err));
  else qCInfo(lcSoundAlsa, "%s:%d:(%s) %s", file, line, function, message);
}
#endif

#ifdef QH_HAVE_GLIB
void RouteGlibMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  const char* from = domain ? domain : "glib";
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
    qCInfo(lcSoundGlib, "%s: %s", from, message);
  else qCDebug(lcSoundGlib, "%s: %s", from, message);
}

// libinstpatch logs without a domain of its own (its CRITICAL lines say "process:<pid>");
// its misuse of GObject types is reported under GLib-GObject.
const char* const SoundLogDomains[] = {nullptr, "libInstPatch", "GLib-GObject"};
#endif

}  // namespace

void RouteSoundLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef QH_HAVE_ALSA
    snd_lib_error_set_handler(RouteAlsaError);
#endif
#ifdef QH_HAVE_GLIB
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    for (const char* domain : SoundLogDomains) g_log_set_handler(domain, levels, RouteGlibMessage, nullptr);
#endif
  });
}

}  // namespace qh
