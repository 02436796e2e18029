// sv4tool info's text is made in its command's own file; it is built in
// here whole, so that the page prints the very same lines.
#include "cli/Info.cpp"

#include "web/Details.h"

namespace qmv::web {

std::string DetailsText(const std::string& name, const FileFacts& facts) { return cli::InfoText(name, facts); }

} // namespace qmv::web
