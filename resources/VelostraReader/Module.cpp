// VelostraReader's resource module: its own tables over VelostraPI's, and the help page.
#include "resources/VelostraPI/ResourceIds.h"
#include "resources/VelostraReader/ReaderModule.h"
#include "resources/VelostraReader/ResourceIds.h"

// These are declared only here. The linker supplies the help page's bytes and their count, which
// Data passes on as they are.
extern const unsigned char kReaderHelpPage[];
extern const size_t kReaderHelpPage_size;

namespace pvx_res_reader {

namespace {

std::span<const DataResource> Data()
{
    static const DataResource data[] = {{kHelpResourceType, IDR_READER_HELP, kReaderHelpPage, kReaderHelpPage_size}};
    return data;
}

} // namespace

} // namespace pvx_res_reader

// The module is built on the first call, and each later call returns the same pointer. The two {}
// slots stay empty for the reader, and the last member links VelostraPI's module beneath.
const ResourceModule* VelostraReaderResources()
{
    static const ResourceModule module{pvx_res_reader::Strings(),
                                       pvx_res_reader::Menus(),
                                       pvx_res_reader::Accelerators(),
                                       {},
                                       {},
                                       pvx_res_reader::Data(),
                                       VelostraPIResources()};
    return &module;
}
