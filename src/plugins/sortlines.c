/* Sorts the selected lines alphabetically, capitals and small letters alike. */
#include <stdlib.h>
#include <string.h>

#include "plugin_api.h"

const char* pluginname(void) {
    return "Zeilen sortieren";
}

const char* plugindescription(void) {
    return "sortiert die markierten Zeilen alphabetisch";
}

int32_t pluginbackvalue(void) {
    return QP_TEXT_TO_FROM_PLUGIN;
}

typedef struct {
    const unsigned char* text;
    size_t length;
    size_t index; /* original position: equal lines keep their order */
} line_t;

/* Small letter of a 1252 byte. */
static unsigned char fold1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return (unsigned char)(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (unsigned char)(c + 0x20);
    switch (c) {
        case 0x8A:
            return 0x9A;
        case 0x8C:
            return 0x9C;
        case 0x8E:
            return 0x9E;
        case 0x9F:
            return 0xFF;
        default:
            return c;
    }
}

/* Base letters of the small accented letters 0xE0..0xFF, so that umlauts sort
   with their vowels as in a German dictionary; 0 marks the two-letter ones. */
static const char accent_base[32] =
    "aaaaaa\0ceeeeiiii"
    "dnooooo\0ouuuuyty";

/* Walks a line letter by letter in dictionary order: case and accents
   ignored, "ß", "æ" and "œ" as two letters. */
typedef struct {
    const unsigned char* s;
    size_t n, i;
    unsigned char pending;
} cursor_t;

static int next_letter(cursor_t* c) {
    if (c->pending) {
        int r = c->pending;
        c->pending = 0;
        return r;
    }
    if (c->i >= c->n) return -1;
    unsigned char b = fold1252(c->s[c->i++]);
    switch (b) {
        case 0xDF:
            c->pending = 's';
            return 's';
        case 0xE6:
            c->pending = 'e';
            return 'a';
        case 0x9C:
            c->pending = 'e';
            return 'o';
        case 0x9A:
            return 's';
        case 0x9E:
            return 'z';
        default:
            break;
    }
    if (b >= 0xE0 && accent_base[b - 0xE0]) return (unsigned char)accent_base[b - 0xE0];
    return b;
}

static int compare_lines(const void* pa, const void* pb) {
    const line_t* a = pa;
    const line_t* b = pb;
    cursor_t ca = {a->text, a->length, 0, 0}, cb = {b->text, b->length, 0, 0};
    for (;;) {
        int x = next_letter(&ca), y = next_letter(&cb);
        if (x != y) return x < y ? -1 : 1;
        if (x < 0) break;
    }
    /* Same letters: plain before accented, capitals before small letters. */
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
