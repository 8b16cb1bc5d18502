// SPDX-License-Identifier: MIT
#pragma once

namespace kw {

// The processors this process may run on (its affinity mask), at least 1.
unsigned processorsAvailable();

}  // namespace kw
