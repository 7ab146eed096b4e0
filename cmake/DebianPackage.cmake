# `make deb`: one .deb of both programs and their files, made by CPack from the install rules. The
# package's dependencies are worked out by dpkg-shlibdeps from the shared libraries the programs load.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quilldeck)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn text subtitles into DVD VobSub subtitles")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quilldeck reads SRT, WebVTT and frame-based ({start}{end}) text subtitles and draws each\n"
    "subtitle as a four-colour DVD sub-picture, written as a VobSub .idx/.sub pair that players and\n"
    "Matroska muxers read. The window shows every line over a PAL or NTSC picture; quilldeck-cli\n"
    "converts many files for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quilldeck developers <quilldeck@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUILLDECK_WEB_HOST})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# fontconfig finds "Arial" among these; without any font the program draws nothing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-dejavu-core")
include(CPack)
