// Opening a web address in the user's default browser, without waiting for it.
#pragma once

#include <QString>

namespace quilldeck::ui {

class TVisitURL {
 public:
  // Hands the address to the desktop's URL handler. When no browser can be started the failure is
  // reported in an error box; the caller's window stays as it was.
  static void VisitURL(const QString& url);
};

}  // namespace quilldeck::ui
