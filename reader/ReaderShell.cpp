#include "reader/ReaderShell.h"

#include "platform/gui/MessageBox.h"
#include "platform/system/ProcessStart.h"

#include <sys/stat.h>

bool OpenWithAssociatedProgram(const std::string& path, bool& notFound)
{
    notFound = false;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        AfxMessageBox(kMsgFileNotFound, MB_OK | MB_ICONEXCLAMATION, path);
        return false;
    }
    // The desktop's opener reports nothing back once it runs, so it is given only files whose
    // type has a program: a type without one is told to the user here, and nothing starts.
    std::string program;
    const AssociationResult association = FindAssociatedProgram(path, &program);
    if (association == AssociationResult::Found && ::OpenWithAssociatedProgram(path))
        return true;
    switch (association) {
    case AssociationResult::NoAssociation:
        AfxMessageBox(kMsgNoAssociatedProgram, MB_OK | MB_ICONEXCLAMATION);
        notFound = true;
        return false;
    case AssociationResult::FileNotFound:
        AfxMessageBox(kMsgFileNotFound, MB_OK | MB_ICONEXCLAMATION, path);
        return false;
    case AssociationResult::Failed:
        AfxMessageBox(kMsgCannotOpenFile, MB_OK | MB_ICONEXCLAMATION, path);
        return false;
    case AssociationResult::Found:
        break;
    }
    bool failed = false;
    StartProgramWithFile(program, path, failed);
    return !failed;
}

void StartProgramWithFile(const std::string& program, const std::string& file, bool& failed)
{
    failed = false;
    std::vector<std::string> args;
    if (!file.empty())
        args.push_back(file);
    // A bare name is looked up on the search path; a path is started as it stands.
    if (!program.empty() && StartDetachedProcess(program, args))
        return;
    const size_t slash = program.rfind('/');
    if (slash != std::string::npos && slash + 1 < program.size() &&
        StartDetachedProcess(program.substr(slash + 1), args))
        return;
    AfxMessageBox(kMsgProgramNotFound, MB_OK | MB_ICONEXCLAMATION, program);
    failed = true;
}
