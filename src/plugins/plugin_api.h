/* The four entry points of a Quillpad DLL plug-in. Strings are NUL-terminated
   code page 1252 bytes; a returned string has to stay valid until the call
   returns, the editor copies it at once. */
#ifndef QUILLPAD_PLUGIN_API_H
#define QUILLPAD_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

#define QP_EXPORT __attribute__((visibility("default")))

QP_EXPORT const char* pluginname(void);
QP_EXPORT const char* plugindescription(void);
QP_EXPORT int32_t pluginbackvalue(void);
QP_EXPORT const char* pluginrun(const char* text);

/* Kinds of exchange reported by pluginbackvalue. */
enum { QP_NO_VALUE = 0, QP_TEXT_TO_FROM_PLUGIN = 1 };

/* The result buffer of the last call; replaced by the next call and freed when
   the library is unloaded. Returns NULL when memory runs out. */
char* qp_result_buffer(size_t size);

#endif
