#pragma once
// Runs a command line for whole-file tests and captures what it prints.
#include <string>
#include <vector>

namespace kwtest {

struct TCommandResult {
  int ExitCode = -1;     // the exit status, or -1 when ended by a signal
  int Signal = 0;        // the signal that ended it, 0 for none
  std::string Output;    // standard output
  std::string Errors;    // standard error
};

// Runs AArguments[0] with the other arguments (no shell involved).
TCommandResult RunCommand(const std::vector<std::string>& AArguments, int ATimeoutSeconds = 120);
bool HasProgram(const std::string& AName);

}  // namespace kwtest
