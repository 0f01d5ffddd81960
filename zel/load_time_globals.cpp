// The library's four load-time globals. The language builds the globals of
// one translation unit in the order of their definitions and destroys them in
// the reverse order, after the clean-ups of everything built later (the
// lazily built singletons: the type registry, the timer pool and its report,
// the complete view definition, the "FILEFORMAT_UNDEFINED" text), so defining
// them here, together, fixes the order in which they are built when the
// library is loaded and destroyed when it is unloaded:
//   1. the file-format name table of BulkFileDef. It carries the lowest init
//      priority, so it is built ahead of every other global of the library
//      and of a host linked with it, whatever the link order: a global that
//      looks a name up while it is built finds the table filled;
//   2. the (empty) exception-handler list of ClonedException;
//   3. the text "Access violation" of the fault messages;
//   4. the 65-entry copy-converter table of ValueConverterFactory, one entry
//      per size in bits.
// Every other global the library needs is built on first use.

#include "zel/foundation/exceptions/internal/load_time_globals.h"
#include "zel/bulkdef/source/bulk_file_def.h"
#include "zel/converters/internal/copy_converter_table.h"
#include "zel/converters/value_converter_factory.h"
#include "zel/foundation/exceptions/cloned_exception.h"

// 1. The pairs go in in value order.
namespace Kova::Tirsel::Zel::BulkDef::Source {

__attribute__((init_priority(101))) std::map<std::string, BulkFileDef::FileFormat> BulkFileDef::s_mapStringValues = {
    {"FILEFORMAT_UNKNOWN", FILEFORMAT_UNKNOWN},
    {"FILEFORMAT_OTHER", FILEFORMAT_OTHER},
    {"FILEFORMAT_RUBA", FILEFORMAT_RUBA},
    {"FILEFORMAT_SEGY", FILEFORMAT_SEGY},
    {"FILEFORMAT_QLX", FILEFORMAT_QLX},
    {"FILEFORMAT_QMW", FILEFORMAT_QMW},
    {"FILEFORMAT_DOV", FILEFORMAT_DOV},
    {"FILEFORMAT_VARNA_KRF", FILEFORMAT_VARNA_KRF},
    {"FILEFORMAT_VARNA_KRP", FILEFORMAT_VARNA_KRP},
    {"FILEFORMAT_BRUNE_WLATT", FILEFORMAT_BRUNE_WLATT},
    {"FILEFORMAT_UJN_VOL", FILEFORMAT_UJN_VOL},
    {"FILEFORMAT_UJN_KTS", FILEFORMAT_UJN_KTS},
};

}

// 2. and 3.
namespace Kova::Tirsel::Zel::Exceptions {

std::vector<ClonedException::ExceptionHandler> ClonedException::ex_handlers_;

const std::string Internal::accessViolationText("Access violation");

}

// 4.
namespace Kova::Tirsel::Zel::Converters {

#define ZEL_COPY_ENTRIES_8(b)                                                                                          \
    Internal::makeCopyConverter(b), Internal::makeCopyConverter(b + 1), Internal::makeCopyConverter(b + 2),            \
        Internal::makeCopyConverter(b + 3), Internal::makeCopyConverter(b + 4), Internal::makeCopyConverter(b + 5),    \
        Internal::makeCopyConverter(b + 6), Internal::makeCopyConverter(b + 7)

boost::shared_ptr<const IValueConverter> ValueConverterFactory::copy_converters_[65] = {
    ZEL_COPY_ENTRIES_8(0),  ZEL_COPY_ENTRIES_8(8),  ZEL_COPY_ENTRIES_8(16),
    ZEL_COPY_ENTRIES_8(24), ZEL_COPY_ENTRIES_8(32), ZEL_COPY_ENTRIES_8(40),
    ZEL_COPY_ENTRIES_8(48), ZEL_COPY_ENTRIES_8(56), Internal::makeCopyConverter(64),
};

#undef ZEL_COPY_ENTRIES_8

}
