// The library's resource lives in an object file of its own that Qt hands to every
// consumer; this unit only gives the static library a body of its own to archive.
#include "resources/picture_paths.h"

namespace resources {

} // namespace resources
