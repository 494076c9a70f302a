/* Changes the selected text to capitals, code page 1252 letters included. */
#include <string.h>

#include "plugin_api.h"

const char* pluginname(void) {
    return "Gro\xDF"
           "buchstaben";
}

const char* plugindescription(void) {
    return "wandelt den markierten Text in Gro\xDF"
           "buchstaben um";
}

int32_t pluginbackvalue(void) {
    return QP_TEXT_TO_FROM_PLUGIN;
}

static unsigned char upper1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return (unsigned char)(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (unsigned char)(c - 0x20);
    switch (c) {
        case 0x9A:
            return 0x8A; /* š */
        case 0x9C:
            return 0x8C; /* œ */
        case 0x9E:
            return 0x8E; /* ž */
        case 0xFF:
            return 0x9F; /* ÿ */
        default:
            return c; /* ß and µ have no capital in 1252 */
    }
}

const char* pluginrun(const char* text) {
    size_t n = strlen(text);
    char* out = qp_result_buffer(n + 1);
    /* Without memory the text stays as it was; a null result would delete it. */
    if (!out) return text;
    for (size_t i = 0; i < n; ++i) out[i] = (char)upper1252((unsigned char)text[i]);
    out[n] = '\0';
    return out;
}
