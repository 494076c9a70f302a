/* Writes HTML's special characters as entities, for pasting text into a page. */
#include <string.h>

#include "plugin_api.h"

const char* pluginname(void) {
    return "HTML maskieren";
}

const char* plugindescription(void) {
    return "maskiert die Sonderzeichen von HTML als Entities";
}

int32_t pluginbackvalue(void) {
    return QP_TEXT_TO_FROM_PLUGIN;
}

/* Null means the character stands for itself; both passes of pluginrun() rely on that. */
static const char* entity(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return NULL;
    }
}

const char* pluginrun(const char* text) {
    /* The first pass measures, so that the second can write without bounds checks. The 1 is for
       the NUL: "a<b" gives 1 + 1 + 4 + 1 = 7 bytes. */
    size_t size = 1;
    for (const char* p = text; *p; ++p) {
        const char* e = entity(*p);
        size += e ? strlen(e) : 1;
    }
    char* out = qp_result_buffer(size);
    if (!out) return text; /* unchanged rather than lost */
    char* o = out;
    /* Must pick the same entities as the measuring pass, or the buffer size would not fit. */
    for (const char* p = text; *p; ++p) {
        const char* e = entity(*p);
        if (e) {
            size_t l = strlen(e);
            memcpy(o, e, l);
            o += l;
        } else {
            *o++ = *p;
        }
    }
    *o = '\0';
    return out;
}
