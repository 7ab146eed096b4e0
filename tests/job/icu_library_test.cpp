// ICU opened on first use: the functions found under their versioned names, and a clear reason when
// the libraries or a function are missing.
#include <gtest/gtest.h>

#include <string>

#include "job/conversion_settings.h"
#include "job/icu_library.h"

namespace quilldeck {
namespace {

TEST(IcuLibrary, LoadsOrSaysWhatIsMissing) {
  const std::string common(kIcuCommonLibrary);
  const std::string i18n(kIcuI18nLibrary);
  const struct {
    std::string common_file;
    std::string i18n_file;
    std::string error_has;  // "" when it loads
  } cases[] = {
      {common, i18n, ""},
      {"libicuuc.so.1", i18n, "ICU (libicuuc.so.1) could not be loaded"},
      {common, "libicui18n.so.1", "ICU (libicui18n.so.1) could not be loaded"},
      // A library that is there but is not ICU names the first function it lacks.
      {"libc.so.6", i18n,
       "ICU (libc.so.6) could not be loaded: it lacks ucnv_open_" + std::to_string(U_ICU_VERSION_MAJOR_NUM)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.common_file + " " + c.i18n_file);
    IcuLibrary icu;
    const std::string error = LoadIcuLibrary(c.common_file, c.i18n_file, icu);
    if (c.error_has.empty()) {
      EXPECT_EQ(error, "");
      UErrorCode status = U_ZERO_ERROR;
      UConverter* converter = icu.ucnv_open("windows-1251", &status);
      EXPECT_TRUE(U_SUCCESS(status));
      icu.ucnv_close(converter);
      EXPECT_STREQ(icu.uloc_getISO3Language("de"), "deu");
      EXPECT_NE(icu.ucsdet_getLanguage, nullptr);
    } else {
      EXPECT_NE(error.find(c.error_has), std::string::npos) << error;
    }
  }
  // The program's own copy loads the same way.
  ASSERT_NE(Icu(), nullptr) << IcuLoadError();
  EXPECT_EQ(IcuLoadError(), "");
}

// The language list's three-letter codes are kept in the program so that reading a file name does not
// load ICU; they must be the ones ICU gives.
TEST(IcuLibrary, TheLanguageListsThreeLetterCodesAreIcus) {
  const IcuLibrary* icu = Icu();
  ASSERT_NE(icu, nullptr) << IcuLoadError();
  for (size_t i = 0; i < LanguageList().size(); ++i) {
    const std::string code(LanguageList()[i].substr(0, 2));
    SCOPED_TRACE(code);
    EXPECT_EQ(LanguageTerminologyCode(static_cast<int>(i)), icu->uloc_getISO3Language(code.c_str()));
  }
  EXPECT_EQ(LanguageTerminologyCode(-1), "");
  EXPECT_EQ(LanguageTerminologyCode(static_cast<int>(LanguageList().size())), "");
}

}  // namespace
}  // namespace quilldeck
