// The soak's reading of a page: the chart sheet and side its marks show at any resolution, and
// a page file read whole or found partial.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "apps/ChartPages.h"
#include "soak/SoakAccounting.h"

namespace tovex::test::soak {

// "F<n>" or "B<n>" as the marks of a grey page (brightness, 0 black) scanned at `dpi` say: one
// side square on the front, two on the back, the sheet's number in the 24 black-and-white
// identity squares beside them. Else why the page shows no sheet.
std::string TellChartPage(const ChartSheetPage& page, unsigned dpi);

// The size of a chart sheet's page at `dpi` (a letter sheet, 8.5 by 11 inches).
std::uint32_t ChartPageWidth(unsigned dpi);
std::uint32_t ChartPageLength(unsigned dpi);

// A page file (TIFF, as the host program writes it) of batch `batch`: whole when it reads to its
// end with the size of a chart sheet's page at `dpi`.
SoakPage ReadPageFile(const std::filesystem::path& file, unsigned batch, unsigned dpi);

}  // namespace tovex::test::soak
