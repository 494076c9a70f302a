/*
 * One buffer serves the whole library, so a new request invalidates the earlier result.
 */
#include <stdlib.h>

#include "plugin_api.h"

static char* result;

char* qp_result_buffer(size_t size) {
    free(result);
    result = malloc(size);
    return result;
}

__attribute__((destructor)) static void release_result(void) {
    free(result);
    result = NULL;
}
