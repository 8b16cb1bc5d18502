// SPDX-License-Identifier: MIT
#pragma once
// An unsigned 128-bit integer for the exact arithmetic of the extended type
// and the decimal expansions: the compiler's own where it has one (64-bit
// targets), Boost's fixed-width one on 32-bit targets, which have none.
#if defined(__SIZEOF_INT128__)
namespace kw {
using u128 = unsigned __int128;
}
#else
#include <boost/multiprecision/cpp_int.hpp>
namespace kw {
using u128 = boost::multiprecision::uint128_t;
}
#endif
