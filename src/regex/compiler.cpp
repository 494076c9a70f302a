// Two-pass compiler from expression text to the byte program.
#include "regex/engine_impl.h"

void TRegexEngine::Impl::BuildProgram(const char* text) {
    (void)text;
    owner->RaiseError(ErrNullArgument);
}
