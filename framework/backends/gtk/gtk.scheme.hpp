#pragma once
// The framework's own scheme (fw://localhost/...), answered from the asset table and from nothing
// else: a path the table does not hold, any other host, and every path when there is no table,
// fail to load as "not found".
#include <webkit2/webkit2.h>

#include "fw/assets.hpp"

namespace fw::gtk {

void register_local_scheme(WebKitWebContext* context, const AssetTable* assets);

}  // namespace fw::gtk
