// Stands in for VelostraPI in the host plug-in tests: records the arguments it was started
// with into the file named by $PVX_STUB_RECORD (the count of arguments, the program's own
// name argv[0], then each argument, all NUL-terminated),
// written under another name and renamed so the test never sees half a record.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* record = std::getenv("PVX_STUB_RECORD");
    if (!record || !*record)
        return 2;
    const std::string partial = std::string(record) + ".part";
    FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f)
        return 3;
    std::fprintf(f, "%d", argc - 1);
    std::fputc('\0', f);
    for (int i = 0; i < argc; ++i) {
        std::fputs(argv[i], f);
        std::fputc('\0', f);
    }
    if (std::fclose(f) != 0)
        return 4;
    return std::rename(partial.c_str(), record) == 0 ? 0 : 5;
}
