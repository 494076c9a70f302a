/* One source for the plug-ins the tests need; each variant leaves out or
   changes an entry point. pluginrun wraps the text it gets in TP_MARK and "]",
   so a test can tell which plug-in ran and what it received. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

#ifdef TP_NAME
EXPORT const char* pluginname(void) {
    return TP_NAME;
}
#endif

#ifdef TP_DESC
EXPORT const char* plugindescription(void) {
    return TP_DESC;
}
#endif

#ifdef TP_KIND
EXPORT int32_t pluginbackvalue(void) {
    return TP_KIND;
}
#endif

#if defined(TP_RUN_NULL)
EXPORT const char* pluginrun(const char* text) {
    (void)text;
    return NULL;
}
#elif defined(TP_MARK)
static char* result;

EXPORT const char* pluginrun(const char* text) {
    if (!text) return "NULL!";
    size_t n = strlen(text), m = strlen(TP_MARK);
    free(result);
    result = malloc(m + n + 2);
    if (!result) return text;
    memcpy(result, TP_MARK, m);
    memcpy(result + m, text, n);
    result[m + n] = ']';
    result[m + n + 1] = '\0';
    return result;
}

__attribute__((destructor)) static void release(void) {
    free(result);
}
#endif
