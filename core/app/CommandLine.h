// The command line of both programs. The program's own options come first and "--" ends them;
// every other argument names a file, so a file whose name begins with "-" opens too, after
// "--" or as it stands when it is no option the program knows.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct ProgramCommandLine {
    std::vector<std::string> options; // the program's own options that were given
    std::vector<std::string> files;   // every other argument, in order
    bool Has(std::string_view option) const;
};

// `arguments` come without the program's name.
ProgramCommandLine ParseProgramCommandLine(const std::vector<std::string>& arguments,
                                           std::initializer_list<std::string_view> knownOptions);

// Qt's application object takes its own options (-style, -reverse ...) out of the command line
// it is given. It is given only the part before "--", so nothing after it is taken for one.
// Keep this object for as long as the application object lives (it holds the count Qt keeps).
class CQtCommandLine {
public:
    CQtCommandLine(int argc, char** argv);
    // The argument count for the application object's constructor.
    int& Argc() { return m_qtArgc; }
    // Once the application object is made: what it left before "--", then "--" and the rest.
    std::vector<std::string> Arguments() const;

private:
    char** m_argv;
    int m_argc;
    int m_end; // the index of the first "--", or argc
    int m_qtArgc;
};
