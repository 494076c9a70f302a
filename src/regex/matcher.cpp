// Backtracking matcher over the byte program.
#include "regex/engine_impl.h"

bool TRegexEngine::Impl::ExecPrim(int32_t offset) {
    (void)offset;
    return false;
}
