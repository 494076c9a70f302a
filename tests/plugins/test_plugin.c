/* One source for the plug-ins the tests need; each variant leaves out or
   changes an entry point. pluginrun wraps the text it gets in TP_MARK and "]",
   so a test can tell which plug-in ran and what it received. The misbehaving
   variants crash, hang or answer too much where the editor's own process
   must not notice. */
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

/* Through a volatile pointer, so that the compiler keeps the fault. */
static void crash(void) {
    volatile int* volatile nowhere = NULL;
    *nowhere = 1;
}

static void hang(void) {
    for (;;) pause();
}

#if defined(TP_NAME_CRASH)
EXPORT const char* pluginname(void) {
    crash();
    return "never";
}
#elif defined(TP_NAME_HANG)
EXPORT const char* pluginname(void) {
    hang();
    return "never";
}
#elif defined(TP_NAME)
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
#elif defined(TP_RUN_CRASH)
EXPORT const char* pluginrun(const char* text) {
    (void)text;
    crash();
    return "never";
}
#elif defined(TP_RUN_HANG)
EXPORT const char* pluginrun(const char* text) {
    (void)text;
    hang();
    return "never";
}
#elif defined(TP_RUN_HUGE_MIB)
/* A result of TP_RUN_HUGE_MIB MiB of "x", whatever the selection. */
EXPORT const char* pluginrun(const char* text) {
    (void)text;
    size_t n = (size_t)TP_RUN_HUGE_MIB << 20;
    char* out = mmap(NULL, n + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (out == MAP_FAILED) return "no memory";
    memset(out, 'x', n);
    out[n] = '\0';
    return out;
}
#elif defined(TP_MARK)
static char* result;

EXPORT const char* pluginrun(const char* text) {
    if (!text) return "NULL!";
#ifdef TP_RUN_SLEEP_MS
    usleep(TP_RUN_SLEEP_MS * 1000);
#endif
#ifdef TP_RUN_PRINTS
    /* Chatter on the standard channels must not reach the editor's answer. */
    printf("plug-in says hello\n");
    fflush(stdout);
    fprintf(stderr, "plug-in warns\n");
#endif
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

/* Unused in variants that need neither. */
__attribute__((unused)) static void (*const keep[])(void) = {crash, hang};
