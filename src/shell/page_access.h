// The access table built into the program: it grants nothing.
#pragma once

#include "framework/page_access.h"

namespace velmora {

// The table built into the program: the empty grant.
const PageAccessTable& ShippedPageAccessTable();

}  // namespace velmora
