#include "core/app/ShellFileTypes.h"

#include "core/HtmlWriter.h"
#include "platform/system/AtomicFile.h"
#include "platform/system/MailHandOff.h"
#include "platform/system/ProcessStart.h"
#include "platform/system/XdgFolders.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Writes the file only when its content differs; true when it is right afterwards.
bool WriteIfChanged(const fs::path& path, const std::string& content, bool* changed)
{
    std::ifstream in(path, std::ios::binary);
    if (in && std::string(std::istreambuf_iterator<char>(in), {}) == content)
        return true;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!WriteFileAtomically(path.string(), content))
        return false;
    *changed = true;
    return true;
}

// Desktop entry strings escape backslashes and line breaks.
std::string EscapeDesktopString(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

} // namespace

std::string MakeDesktopExec(const std::string& programPath)
{
    // Inside double quotes '"', '`', '$' and '\' take a backslash; '%' is doubled as a field
    // code would otherwise be read. The string escaping of the entry then applies on top.
    std::string quoted = "\"";
    for (const char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return EscapeDesktopString(quoted) + " %f";
}

bool RegisterShellFileTypes(const std::string& programPath, const std::string& typeName,
                            const ShellProgramEntry& entry)
{
    // Without a home there is no user's data folder; a relative one would land wherever the
    // program was started.
    const std::string dataHome = XdgDataHome();
    if (dataHome.empty())
        return false;
    const fs::path data = dataHome;
    const std::string mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" + std::string(kPvxMimeType) + "\">\n"
        "    <comment>" + EscapeHtmlText(typeName) + "</comment>\n"
        "    <glob pattern=\"*.pvx\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    const std::string desktop =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" + EscapeDesktopString(entry.name) + "\n"
        "Comment=" + EscapeDesktopString(typeName) + "\n"
        "Exec=" + MakeDesktopExec(programPath) + "\n"
        "MimeType=" + std::string(kPvxMimeType) + (entry.opensPictures ? ";image/jpeg;image/tiff;image/bmp;" : ";") + "\n"
        "Terminal=false\n"
        "NoDisplay=false\n";

    bool mimeChanged = false;
    bool desktopChanged = false;
    const bool mimeOk = WriteIfChanged(data / "mime" / "packages" / kMimePackageFileName, mime, &mimeChanged);
    const bool desktopOk = WriteIfChanged(data / "applications" / entry.desktopFileName, desktop, &desktopChanged);
    // The desktop's caches are rebuilt in the background only when something changed.
    if (mimeChanged && FindProgramInPath("update-mime-database"))
        StartDetachedProcess("update-mime-database", {(data / "mime").string()});
    if (desktopChanged && FindProgramInPath("update-desktop-database"))
        StartDetachedProcess("update-desktop-database", {(data / "applications").string()});
    return mimeOk && desktopOk;
}
