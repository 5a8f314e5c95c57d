// Stand-ins for what the front end calls but the tablebases do not provide
// yet. Each one does the least its caller needs; when the real operation
// exists, its caller switches to it and the stand-in here is deleted.
#pragma once

#include <string>

namespace brinewolf {

struct UciOption;

namespace seam {

void initTablebases(const std::string& paths);            // Seam: the tablebase registry.
void handleTablebasePathChange(const UciOption& option);  // Seam: reloads the tablebases.

}  // namespace seam
}  // namespace brinewolf
