// Runs a script under Debian's own interpreter (/usr/bin/python3, which has the email package
// and the HTML parser) and returns what it printed.
#pragma once

#include "platform/system/tests/ScratchFolder.h"

#include <string>

// Writes `script` into the scratch folder and runs it with `args` (already quoted for the
// shell). The test fails when the script does not end with status 0.
std::string RunPythonOracle(const ScratchFolder& scratch, const std::string& script, const std::string& args);
