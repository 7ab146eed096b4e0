/*
 * Assembles the web addresses from macros that a build may define beforehand; each default applies
 * where its macro is still undefined.
 */
#include "ui/web_addresses.h"

#ifndef QUILLDECK_WEB_HOST
#define QUILLDECK_WEB_HOST "https://quilldeck.example.org"
#endif
#ifndef QUILLDECK_IFO_URL
// Neighbouring literals are joined at compile time, so the host macro has to be a quoted string,
// and a new host moves this address too.
#define QUILLDECK_IFO_URL QUILLDECK_WEB_HOST "/divx/Downloads/ifo.zip"
#endif
#ifndef QUILLDECK_MUX_URL
#define QUILLDECK_MUX_URL QUILLDECK_WEB_HOST "/software/video/Stackweave.php"
#endif
#ifndef QUILLDECK_DONATE_URL
#define QUILLDECK_DONATE_URL "https://donate.example.org/quilldeck"
#endif

namespace quilldeck::ui {
namespace {

// Begins with the slash, so the host must end without one.
constexpr const char* kProgramPagePath = "/software/video/Quilldeck.php";

}  // namespace

QString WebHost() {
  return QStringLiteral(QUILLDECK_WEB_HOST);
}
QString ProgramPageUrl() {
  return WebHost() + kProgramPagePath;
}
QString DownloadPageUrl() {
  return ProgramPageUrl() + "?page=Download";
}
QString DocumentationPageUrl() {
  return ProgramPageUrl() + "?page=Documentation";
}
QString MuxToolPageUrl() {
  return QStringLiteral(QUILLDECK_MUX_URL);
}
QString IfoArchiveUrl() {
  return QStringLiteral(QUILLDECK_IFO_URL);
}
QString DonatePageUrl() {
  return QStringLiteral(QUILLDECK_DONATE_URL);
}

}  // namespace quilldeck::ui
