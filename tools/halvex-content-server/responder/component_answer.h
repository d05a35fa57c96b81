// The component servlet's answer to a handset's component request: the
// catalog's components with their download addresses, in the XML the
// handset's component update reads.
#pragma once

#include <string>
#include <string_view>

#include "tools/halvex-content-server/responder/catalog.h"

namespace content {

// request: the posted XML (UTF-8). A component request (command 6) is
// answered with every component of the catalog, each at download_base +
// "/components/" + its name, and the catalog's module version as the
// latest components' version when it has one; a request of another
// command (or none) is answered with that command and nothing else.
// Returns UTF-8 without the body marker; summary tells the log what was
// answered.
std::string ComponentAnswer(std::string_view request, const CCatalog& catalog, const std::string& download_base,
                            std::string* summary);

}  // namespace content
