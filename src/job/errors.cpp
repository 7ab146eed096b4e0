/*
 * Builds the error texts: an errno value becomes a FileError that keeps the path and code beside
 * its message, and a rejected number is quoted exactly as given.
 */
#include "job/errors.h"

#include <cerrno>
#include <cstring>

namespace quilldeck {

FileError FileErrorFromErrno(const std::string& path, int error_code) {
  std::string text;
  if (error_code == ENOENT) {
    text = "File not found";
  } else {
    text = std::strerror(error_code);
  }
  return FileError(text, path, error_code);
}

std::string InvalidIntegerMessage(const std::string& text) {
  return "\"" + text + "\" is an invalid integer";
}

std::string InvalidFloatMessage(const std::string& text) {
  return "\"" + text + "\" is an invalid float";
}

}  // namespace quilldeck
