#include "shell/page_access.h"

namespace velmora {

const PageAccessTable& ShippedPageAccessTable() {
  static const PageAccessTable table{};
  return table;
}

}  // namespace velmora
