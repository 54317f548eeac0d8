/*
 * Splits program arguments into known options and file names, with the first "--" ending the
 * options. CQtCommandLine gives Qt only the argument count before "--", so Qt's option removal
 * never reaches the files after it, and afterwards rebuilds the full list.
 */
#include "core/app/CommandLine.h"

#include <algorithm>

namespace {

constexpr std::string_view kEndOfOptions = "--";

} // namespace

bool ProgramCommandLine::Has(std::string_view option) const
{
    return std::find(options.begin(), options.end(), option) != options.end();
}

// A second "--" and unknown dash arguments become files. With "-x" known, {"-x", "--", "-x"} gives
// the option "-x" and the file "-x".
ProgramCommandLine ParseProgramCommandLine(const std::vector<std::string>& arguments,
                                           std::initializer_list<std::string_view> knownOptions)
{
    ProgramCommandLine line;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == kEndOfOptions) {
            optionsEnded = true;
        } else if (!optionsEnded && std::find(knownOptions.begin(), knownOptions.end(), argument) != knownOptions.end()) {
            line.options.push_back(argument);
        } else {
            line.files.push_back(argument);
        }
    }
    return line;
}

CQtCommandLine::CQtCommandLine(int argc, char** argv) : m_argv(argv), m_argc(argc), m_end(argc)
{
    // Index 0 is the program name and is skipped; null entries are passed over.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && argv[i] == kEndOfOptions) {
            m_end = i;
            break;
        }
    }
    m_qtArgc = m_end;
}

std::vector<std::string> CQtCommandLine::Arguments() const
{
    std::vector<std::string> arguments;
    for (int i = 1; i < m_qtArgc; ++i)
        arguments.emplace_back(m_argv[i]);
    // Starts at the original "--", so Qt never removed it or anything after it.
    for (int i = m_end; i < m_argc; ++i)
        arguments.emplace_back(m_argv[i]);
    return arguments;
}
