/*
 * Empty bodies that ignore their arguments, so calling them changes nothing.
 */
#include "uci/seams.h"

namespace brinewolf::seam {

void initTablebases(const std::string&) {}
void handleTablebasePathChange(const UciOption&) {}

}  // namespace brinewolf::seam
