// Errors by meaning. The core throws them; each front end decides how to show them (an error box in the
// window, a line on stderr and an exit code in the command-line program).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace quilldeck {

// Base of every error the core raises on purpose; what() is the text shown to the user.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The input's content is wrong: a number that does not parse, a subtitle that cannot be converted.
class InputError : public Error {
 public:
  using Error::Error;
};

// A file could not be opened, created, read or written. what() is the system's text for the failure
// ("File not found" for a missing file); the path and the error code travel beside it.
class FileError : public Error {
 public:
  FileError(const std::string& message, std::string path = {}, int error_code = 0)
      : Error(message), path_(std::move(path)), error_code_(error_code) {}
  const std::string& path() const { return path_; }
  int error_code() const { return error_code_; }

 private:
  std::string path_;
  int error_code_;
};

// Builds a FileError from an errno value: "File not found" for ENOENT, else the system's text.
FileError FileErrorFromErrno(const std::string& path, int error_code);

// The texts of the conversion errors, exactly as the user sees them.
std::string InvalidIntegerMessage(const std::string& text);  // "x" is an invalid integer
std::string InvalidFloatMessage(const std::string& text);    // "x" is an invalid float

}  // namespace quilldeck
