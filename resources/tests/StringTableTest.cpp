// Every string id the code asks for has a text in the real table of the deliverable it runs
// in: the program's registered modules, or a plug-in's exported table as the host loads it.
// The ids come from the sources themselves, so a message added to the code without its text
// fails here instead of showing a blank box to a user.
#include "StringIdScan.h"

#include "media/exif/ExifDisplay.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/Resources.h"
#include "platform/system/Module.h"
#include "platform/system/ModuleResource.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "resources/VelostraReader/ResourceIds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <cstring>
#include <sstream>

namespace fs = std::filesystem;
using stringscan::Forwarder;
using stringscan::Lookup;

namespace {

const fs::path kSource = PVX_SOURCE_DIR;
const fs::path kBin = fs::path(PVX_BINARY_DIR) / "bin";

// The program's lookups: string tables, message boxes, document strings, settings sections
// named by string ids, and the EXIF item texts.
const std::vector<Lookup> kProgramLookups = {
    {"LoadResourceString", {0}},  {"FindResourceString", {0}},   {"LoadStringResource", {0}},
    {"FindStringResource", {0}},  {"LoadSubString", {0}},        {"AfxMessageBox", {0}, true},
    {"ShowMessage", {0}},         {"ParseExifItemText", {0}},    {"GetSettingsKeyById", {0}},
    {"ReadSettingString", {0}},   {"WriteSettingString", {0}},   {"ReadSettingInt", {0}},
    {"WriteSettingInt", {0}},     {"ReadSettingRectById", {0, 1}}, {"WriteSettingRectById", {0, 1}},
    {"SaveWindowRectById", {0, 1}}, {"CDocTemplate", {0}},       {"CAPhotoDocTemplate", {0}},
    {"SetMessage", {0}, true},     {"SetExceptionMessages", {0, 1}},
};

// A plug-in's own lookups in its table.
const std::vector<Lookup> kPluginLookups = {
    {"LoadTableString", {1}},
    {"HostString", {1}},
    {"ShowHostMessage", {1, 2}},
};

// What the hosts ask of every importer and exporter they load.
const std::vector<Lookup> kHostAsksPlugins = {{"LoadModuleString", {1}}};

std::vector<uint32_t> ExifItemIds()
{
    return GetExifItemIds();
}

// Calls that pass on an id their caller names (the callers are scanned through their own
// lookup entries), or whose ids come from a list in the code.
const std::vector<Forwarder> kForwarders = {
    {"StringResource.cpp", "id", {}, {}},
    {"Resources.cpp", "id", {}, {}},
    {"MessageBox.cpp", "stringId", {}, {}},
    {"WinApp.cpp", "message", {}, {}},
    {"DocTemplate.cpp", "m_resourceId", {}, {}},
    {"APhotoDocTemplate.cpp", "resourceId", {}, {}},
    // Tool tips and status-line help: optional texts of commands and controls.
    {"FrameWnd.cpp", "id", {}, {}},
    {"AnoMainFrame.cpp", "id", {}, {}},
    {"StatusBarHelp.cpp", "id", {}, {}},
    {"ProgressDlog.cpp", "stringId", {}, "FormatNumber"},
    {"RecDlog.cpp", "id", {}, "Format"},
    {"ProfileSettings.cpp", "sectionId", {}, {}},
    {"ProfileSettings.cpp", "nameId", {}, {}},
    {"WindowRects.cpp", "sectionId", {}, {}},
    {"WindowRects.cpp", "nameId", {}, {}},
    {"ExifDisplay.cpp", "id", ExifItemIds(), {}},
    {"HostMessage.cpp", "table, textId", {}, {}},
    {"HostMessage.cpp", "textId", {}, {}},
    {"HostMessage.cpp", "captionId", {}, {}},
    {"CxPvpi.cpp", "id", {}, "Message"},
};

struct Deliverable {
    std::string name;
    std::vector<fs::path> folders;
    std::vector<Lookup> lookups;
    // The text of an id in the deliverable's real table; nullopt when it has none.
    std::function<std::optional<std::string>(uint32_t)> text;
    // An importer or exporter: the hosts ask it for strings too.
    bool hostLoaded = false;
};

void PrintTo(const Deliverable& d, std::ostream* os)
{
    *os << d.name;
}

std::optional<std::string> ProgramText(const ResourceModule* module, uint32_t id)
{
    // As the program sees it: its own module over the framework's strings.
    RegisterFrameworkStrings();
    RegisterResourceModule(module);
    std::optional<std::string> text = FindStringResource(id);
    UnregisterResourceModule(module);
    return text;
}

std::optional<std::string> PluginText(const fs::path& file, uint32_t id)
{
    HMODULE module = LoadModule(file.string());
    if (!module)
        return std::nullopt;
    std::optional<std::string> text = LoadModuleString(module, id);
    FreeModule(module);
    return text;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every plug-in the build installs: pvx_add_plugin(<target> FILE <name> DIR <folder> ...).
std::vector<Deliverable> Plugins()
{
    std::vector<Deliverable> plugins;
    for (const char* root : {"plugins", "hostplugins"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / root)) {
            if (entry.path().filename() != "CMakeLists.txt")
                continue;
            const std::string cmake = ReadText(entry.path());
            const size_t at = cmake.find("pvx_add_plugin(");
            if (at == std::string::npos)
                continue;
            std::istringstream words(cmake.substr(at + std::strlen("pvx_add_plugin(")));
            std::string target, fileWord, name, dirWord, dir;
            if (!(words >> target >> fileWord >> name >> dirWord >> dir) || fileWord != "FILE" || dirWord != "DIR")
                continue;
            const fs::path file = kBin / dir / name;
            const bool hostLoaded = dir == "Importer" || dir == "Exporter";
            plugins.push_back({name, {entry.path().parent_path()}, kPluginLookups,
                               [file](uint32_t id) { return PluginText(file, id); }, hostLoaded});
        }
    }
    std::sort(plugins.begin(), plugins.end(), [](const Deliverable& a, const Deliverable& b) { return a.name < b.name; });
    return plugins;
}

const std::vector<fs::path> kProgramFolders = {kSource / "media",    kSource / "core",         kSource / "controls",
                                               kSource / "ui",       kSource / "platform/gui", kSource / "platform/system"};

std::vector<fs::path> ReaderFolders()
{
    std::vector<fs::path> folders = kProgramFolders;
    folders.push_back(kSource / "reader");
    return folders;
}

std::vector<Deliverable> Deliverables()
{
    std::vector<Deliverable> all = {
        {"VelostraPI", kProgramFolders, kProgramLookups,
         [](uint32_t id) { return ProgramText(VelostraPIResources(), id); }},
        // The reader runs the same shared code, and its own.
        {"VelostraReader", ReaderFolders(), kProgramLookups,
         [](uint32_t id) { return ProgramText(VelostraReaderResources(), id); }},
    };
    for (Deliverable& plugin : Plugins())
        all.push_back(std::move(plugin));
    return all;
}

const stringscan::Constants& AllConstants()
{
    static const stringscan::Constants constants = [] {
        stringscan::Constants c;
        for (const char* folder : {"media", "core", "controls", "ui", "platform", "plugins", "hostplugins", "resources", "reader"})
            c.AddFolder(kSource / folder);
        return c;
    }();
    return constants;
}

class StringTable : public ::testing::TestWithParam<Deliverable> {};

TEST_P(StringTable, EveryIdTheCodeAsksForHasAText)
{
    const Deliverable& d = GetParam();
    stringscan::ScanResult scan =
        stringscan::Scan(stringscan::SourceFiles(d.folders), d.lookups, kForwarders, AllConstants());
    if (d.hostLoaded) {
        const stringscan::ScanResult asks =
            stringscan::Scan(stringscan::SourceFiles(kProgramFolders), kHostAsksPlugins, {}, AllConstants());
        ASSERT_FALSE(asks.ids.empty()) << "the hosts ask every plug-in for its name";
        for (const auto& [id, sites] : asks.ids)
            scan.ids[id].insert(scan.ids[id].end(), sites.begin(), sites.end());
        scan.problems.insert(scan.problems.end(), asks.problems.begin(), asks.problems.end());
    }
    for (const std::string& problem : scan.problems)
        ADD_FAILURE() << problem;
    if (d.name == "VelostraPI" || d.name == "VelostraReader") {
        EXPECT_GT(scan.calls, 20u) << "the scan no longer finds the program's lookups";
    }

    for (const auto& [id, sites] : scan.ids) {
        if (std::getenv("PVX_SCAN_LIST"))
            std::printf("%u %s:%d %s\n", id, sites.front().file.c_str(), sites.front().line, sites.front().call.c_str());
        const std::optional<std::string> text = d.text(id);
        EXPECT_TRUE(text && !text->empty()) << d.name << " has no text for string " << id << ", asked for at "
                                            << sites.front().file << ":" << sites.front().line << " "
                                            << sites.front().call;
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StringTable, ::testing::ValuesIn(Deliverables()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

// The document importer carries the same EXIF item labels as the program.
TEST(StringTable, PvxGimHasTheProgramsExifItemTexts)
{
    for (uint32_t id : GetExifItemIds()) {
        const std::optional<std::string> program = ProgramText(VelostraPIResources(), id);
        ASSERT_TRUE(program && !program->empty()) << id;
        EXPECT_EQ(PluginText(kBin / "Importer/PVX.GIM", id), program) << id;
    }
}

// The scan itself: what it takes for a call, a declaration, a text and an unknown id.
TEST(StringIdScan, TellsCallsFromDeclarationsAndNamedIdsFromVariables)
{
    ScratchFolder scratch;
    const fs::path dir = scratch.Path();
    fs::create_directories(dir / "tests");
    {
        std::ofstream(dir / "Probe.cpp") << R"SRC(
constexpr UINT kMsgA = 6173;
enum { kSection = 7, kOther = 0x10 };
std::string LoadResourceString(uint32_t id);   // a declaration
void F(bool b, uint32_t id, const std::string& text)
{
    LoadResourceString(kMsgA);
    LoadResourceString(b ? 61441 : static_cast<UINT>(kOther));
    AfxMessageBox(text);
    AfxMessageBox("LoadResourceString(1)");
    ReadSettingInt(kSection, "x", 1);
    LoadResourceString(id);
    // LoadResourceString(2) in a comment
    auto t = std::make_unique<CDocTemplate>(129, nullptr);
}
)SRC";
        std::ofstream(dir / "tests/ProbeTest.cpp") << "void G() { LoadResourceString(3); }\n";
    }
    stringscan::Constants constants;
    constants.AddFolder(dir);
    const stringscan::ScanResult r =
        stringscan::Scan(stringscan::SourceFiles({dir}), kProgramLookups, {}, constants);
    std::vector<uint32_t> ids;
    for (const auto& [id, sites] : r.ids)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{7, 16, 129, 6173, 61441}));
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("LoadResourceString(id)"), std::string::npos) << r.problems[0];
}

} // namespace
