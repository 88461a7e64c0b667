// Whether host pools allocate every block on its own: in sanitizer builds they do, so
// that an overrun of one block is seen; otherwise small blocks are cut from chunks.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QEN_POOL_ALONE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEN_POOL_ALONE 1
#endif
#endif
