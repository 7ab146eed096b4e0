#include "job/icu_library.h"

#include <dlfcn.h>

namespace quilldeck {
namespace {

// Opens one library; null with the reason in `error` when it cannot be.
void* OpenLibrary(std::string_view file, std::string& error) {
  const std::string name(file);
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = "ICU (" + name + ") could not be loaded" + (why != nullptr ? std::string(": ") + why : "");
  }
  return handle;
}

// Looks up `symbol` in `handle` into `function`; false with the reason in `error` when it is missing.
template <typename Function>
bool Resolve(void* handle, std::string_view file, const char* symbol, Function& function,
             std::string& error) {
  function = reinterpret_cast<Function>(dlsym(handle, symbol));
  if (function != nullptr) return true;
  error = "ICU (" + std::string(file) + ") could not be loaded: it lacks " + symbol;
  return false;
}

struct LoadedIcu {
  IcuLibrary Functions;
  std::string Error;
};

const LoadedIcu& Loaded() {
  static const LoadedIcu loaded = [] {
    LoadedIcu result;
    result.Error = LoadIcuLibrary(kIcuCommonLibrary, kIcuI18nLibrary, result.Functions);
    return result;
  }();
  return loaded;
}

}  // namespace

std::string LoadIcuLibrary(std::string_view common_file, std::string_view i18n_file, IcuLibrary& out) {
  std::string error;
  // The handles are never closed: the functions are used until the program ends.
  void* common = OpenLibrary(common_file, error);
  if (common == nullptr) return error;
  void* i18n = OpenLibrary(i18n_file, error);
  if (i18n == nullptr) return error;
    // The argument is expanded to the versioned name before it is turned into a string.
#define QUILLDECK_ICU_RESOLVE_IN(handle, file, name) \
  if (!Resolve(handle, file, QUILLDECK_ICU_STRINGIZE(name), out.name, error)) return error;
#define QUILLDECK_ICU_RESOLVE_COMMON(name) QUILLDECK_ICU_RESOLVE_IN(common, common_file, name)
#define QUILLDECK_ICU_RESOLVE_I18N(name) QUILLDECK_ICU_RESOLVE_IN(i18n, i18n_file, name)
  QUILLDECK_ICU_UC_FUNCTIONS(QUILLDECK_ICU_RESOLVE_COMMON)
  QUILLDECK_ICU_I18N_FUNCTIONS(QUILLDECK_ICU_RESOLVE_I18N)
#undef QUILLDECK_ICU_RESOLVE_I18N
#undef QUILLDECK_ICU_RESOLVE_COMMON
#undef QUILLDECK_ICU_RESOLVE_IN
  return {};
}

const IcuLibrary* Icu() {
  const LoadedIcu& loaded = Loaded();
  return loaded.Error.empty() ? &loaded.Functions : nullptr;
}

const std::string& IcuLoadError() {
  return Loaded().Error;
}

}  // namespace quilldeck
