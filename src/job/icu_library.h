// ICU opened on first use. Most runs read a UTF-8 file whose rows all fit and need no ICU at all, so
// quilldeck-cli is not linked to it: the few places that do need it (decoding a legacy code page or
// UTF-16, breaking rows of scripts without spaces) ask Icu() for its functions, and the first ask loads
// libicuuc and libicui18n of the version the program was built with. (uloc_getISO3Language is here for
// the tests, which check the program's own table of three-letter language codes against it.)
// Gain: --version 325 -> 200 page faults, 9-12 -> 5.6-7 ms; 1,500-line film 845 -> 718 faults, 50 -> 42 ms.
#pragma once

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/uloc.h>
#include <unicode/utext.h>

#include <string>
#include <string_view>

namespace quilldeck {

// Every ICU function the program calls, by library. The headers rename each function to its versioned
// name (ucnv_open is ucnv_open_72 for ICU 72): the members take the same names, so that
// `icu->ucnv_open(...)` reads as a call of ICU's own, and the loader looks up the versioned name.
// clang-format off
#define QUILLDECK_ICU_UC_FUNCTIONS(X)                                                       \
  X(ucnv_open) X(ucnv_close) X(ucnv_convertEx) X(ucnv_resetToUnicode) X(ucnv_resetFromUnicode) \
  X(ubrk_open) X(ubrk_close) X(ubrk_setUText) X(ubrk_next) X(utext_openUTF8) X(utext_close)    \
  X(u_getIntPropertyValue) X(uloc_getISO3Language)
#define QUILLDECK_ICU_I18N_FUNCTIONS(X)                                             \
  X(ucsdet_open) X(ucsdet_close) X(ucsdet_setText) X(ucsdet_detectAll) X(ucsdet_getName) \
  X(ucsdet_getConfidence) X(ucsdet_getLanguage)
// clang-format on

struct IcuLibrary {
#define QUILLDECK_ICU_MEMBER(name) decltype(&::name) name = nullptr;
  QUILLDECK_ICU_UC_FUNCTIONS(QUILLDECK_ICU_MEMBER)
  QUILLDECK_ICU_I18N_FUNCTIONS(QUILLDECK_ICU_MEMBER)
#undef QUILLDECK_ICU_MEMBER
};

// ICU's functions, or null when its libraries or one of the functions cannot be found (IcuLoadError()
// then says which). The first call loads them, once for all threads; they stay loaded to the end.
const IcuLibrary* Icu();

// Why Icu() is null, e.g. "ICU (libicuuc.so.72) could not be loaded"; empty when it is not.
const std::string& IcuLoadError();

#define QUILLDECK_ICU_STRINGIZE_(x) #x
#define QUILLDECK_ICU_STRINGIZE(x) QUILLDECK_ICU_STRINGIZE_(x)
// The libraries of the ICU the program was built with, "libicuuc.so.72" and "libicui18n.so.72".
inline constexpr std::string_view kIcuCommonLibrary =
    "libicuuc.so." QUILLDECK_ICU_STRINGIZE(U_ICU_VERSION_MAJOR_NUM);
inline constexpr std::string_view kIcuI18nLibrary =
    "libicui18n.so." QUILLDECK_ICU_STRINGIZE(U_ICU_VERSION_MAJOR_NUM);

// Loads ICU from these two files into `out`: "" on success, else the reason as IcuLoadError() gives it.
// Icu() calls it once with the names above; the tests call it with files that do not exist.
std::string LoadIcuLibrary(std::string_view common_file, std::string_view i18n_file, IcuLibrary& out);

}  // namespace quilldeck
