/*
 * Writes the script to oracle.py in the scratch folder, runs it with /usr/bin/python3 through
 * popen, and gathers everything it prints. A failed start or a nonzero exit status fails the
 * current test.
 */
#include "core/tests/PythonOracle.h"

#include <gtest/gtest.h>

#include <cstdio>

std::string RunPythonOracle(const ScratchFolder& scratch, const std::string& script, const std::string& args)
{
    const std::string path = scratch / "oracle.py";
    ScratchFolder::WriteFile(path, script);
    FILE* pipe = ::popen(("/usr/bin/python3 '" + path + "' " + args).c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start /usr/bin/python3";
        return {};
    }
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << "the oracle failed";
    return out;
}
