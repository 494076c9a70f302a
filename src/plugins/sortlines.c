/* Sorts the selected lines alphabetically, capitals and small letters alike. */
#include <stdlib.h>
#include <string.h>

#include "plugin_api.h"

const char* pluginname(void) { return "Zeilen sortieren"; }

const char* plugindescription(void) {
    return "sortiert die markierten Zeilen alphabetisch";
}

int32_t pluginbackvalue(void) { return QP_TEXT_TO_FROM_PLUGIN; }

typedef struct {
    const unsigned char* text;
    size_t length;
    size_t index; /* original position: equal lines keep their order */
} line_t;

static unsigned char fold1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return (unsigned char)(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (unsigned char)(c + 0x20);
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

static int compare_lines(const void* pa, const void* pb) {
    const line_t* a = pa;
    const line_t* b = pb;
    size_t n = a->length < b->length ? a->length : b->length;
    for (size_t i = 0; i < n; ++i) {
        int d = (int)fold1252(a->text[i]) - (int)fold1252(b->text[i]);
        if (d) return d;
    }
    if (a->length != b->length) return a->length < b->length ? -1 : 1;
    int c = memcmp(a->text, b->text, n);
    if (c) return c;
    return a->index < b->index ? -1 : (a->index > b->index ? 1 : 0);
}

const char* pluginrun(const char* text) {
    const unsigned char* s = (const unsigned char*)text;
    size_t n = strlen(text);
    size_t count = 1;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= n || s[i + 1] != '\n'))) ++count;
    }
    line_t* lines = malloc(count * sizeof *lines);
    /* Lines are joined by CR LF; the result can grow when the text used LF or CR. */
    char* out = lines ? qp_result_buffer(n + 2 * count + 1) : NULL;
    if (!out) {
        free(lines);
        return text; /* unchanged rather than lost */
    }
    size_t k = 0, start = 0;
    for (size_t i = 0; i <= n; ++i) {
        int end = i == n || s[i] == '\r' || s[i] == '\n';
        if (!end) continue;
        lines[k].text = s + start;
        lines[k].length = i - start;
        lines[k].index = k;
        ++k;
        if (i < n && s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    /* A line break at the very end closes the last line; it stays at the end. */
    int trailing_break = n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r');
    size_t sorted = trailing_break ? k - 1 : k;
    qsort(lines, sorted, sizeof *lines, compare_lines);
    size_t pos = 0;
    for (size_t i = 0; i < sorted; ++i) {
        if (i) {
            out[pos++] = '\r';
            out[pos++] = '\n';
        }
        memcpy(out + pos, lines[i].text, lines[i].length);
        pos += lines[i].length;
    }
    if (trailing_break) {
        out[pos++] = '\r';
        out[pos++] = '\n';
    }
    out[pos] = '\0';
    free(lines);
    return out;
}
