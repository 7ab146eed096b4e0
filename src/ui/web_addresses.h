// The program's web pages. The site's host is a build setting; the paths under it are the program's own.
#pragma once

#include <QString>

namespace quilldeck::ui {

QString WebHost();               // the site's root: the maker's home page
QString ProgramPageUrl();        // /software/video/Quilldeck.php
QString DownloadPageUrl();       // ...?page=Download
QString DocumentationPageUrl();  // ...?page=Documentation
QString MuxToolPageUrl();        // the companion muxing tool's page
QString IfoArchiveUrl();         // the example colour-table archive
QString DonatePageUrl();         // an outside payment service

}  // namespace quilldeck::ui
